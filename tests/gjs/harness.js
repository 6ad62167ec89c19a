// SPDX-License-Identifier: LGPL-2.1-or-later
// What the GJS tests share: optics-sim as a process on a private bus of its
// own with its call log, programs run to their end, assertions and a runner.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';

export const SOURCE_DIR = GLib.getenv('OPTICS_SOURCE_DIR');
const SIM = GLib.getenv('OPTICS_SIM');

Gio._promisify(Gio.Subprocess.prototype, 'communicate_utf8_async');

const decoder = new TextDecoder();

// optics-sim on a private bus of its own, every call it receives logged to a
// file; it ends with this process however that ends.
export class Simulator {
    constructor(...options) {
        this._dir = GLib.dir_make_tmp('optics-gjs-XXXXXX');
        this._log = GLib.build_filenamev([this._dir, 'optics-sim.log']);
        const launcher = new Gio.SubprocessLauncher({flags: Gio.SubprocessFlags.STDOUT_PIPE});
        launcher.set_stderr_file_path(this._log);
        this.process = launcher.spawnv(
            [SIM, '--private', '--exit-with-parent', '--log', ...options]);
        const out = new Gio.DataInputStream({base_stream: this.process.get_stdout_pipe()});
        const [line] = out.read_line_utf8(null);
        if (!line?.startsWith('DBUS_SYSTEM_BUS_ADDRESS=')) {
            this.stop();
            throw new Error(`optics-sim did not start: ${line}`);
        }
        this.address = line.slice('DBUS_SYSTEM_BUS_ADDRESS='.length);
        this.mark();
    }

    _lines() {
        const [, contents] = GLib.file_get_contents(this._log);
        return decoder.decode(contents).split('\n').filter(l => l !== '');
    }

    // Starts a new window of calls for callsSinceMark().
    mark() {
        this._start = this._lines().length;
    }

    // The calls received since mark(), "destination path interface.member
    // arguments" each, without the sender; a call is logged before it is answered.
    callsSinceMark() {
        return this._lines().slice(this._start).map(l => l.slice(l.indexOf(' ') + 1));
    }

    // Stops the simulator, and with it its bus; a stopped one is woken first.
    stop() {
        this.process.send_signal(18 /* SIGCONT */);
        this.process.send_signal(15 /* SIGTERM */);
        this.process.wait(null);
        GLib.unlink(this._log);
        GLib.rmdir(this._dir);
    }
}

// Runs argv to its end; its exit status (-1 when it did not exit), stdout and stderr.
export async function runProgram(argv, env = {}) {
    const launcher = new Gio.SubprocessLauncher({
        flags: Gio.SubprocessFlags.STDOUT_PIPE | Gio.SubprocessFlags.STDERR_PIPE,
    });
    for (const [name, value] of Object.entries(env))
        launcher.setenv(name, value, true);
    const process = launcher.spawnv(argv);
    const [out, err] = await process.communicate_utf8_async(null, null);
    return {status: process.get_if_exited() ? process.get_exit_status() : -1, out, err};
}

export function assertEqual(got, want, what) {
    const [g, w] = [JSON.stringify(got), JSON.stringify(want)];
    if (g !== w)
        throw new Error(`${what}:\n  got  ${g}\n  want ${w}`);
}

// The error that `promise` rejects with; fails when it fulfils.
export async function rejection(promise, what) {
    try {
        const value = await promise;
        throw new Error(`${what}: fulfilled with ${JSON.stringify(value)}, not rejected`);
    } catch (e) {
        if (e instanceof GLib.Error)
            return e;
        throw e;
    }
}

// Runs each test in turn on a main loop, prints one line for each and a
// count; gives the exit status, 1 when any failed.
export function runTests(tests) {
    const loop = new GLib.MainLoop(null, false);
    let passed = 0, failed = 0;
    (async () => {
        for (const [name, test] of Object.entries(tests)) {
            try {
                await test();
                passed++;
                print(`ok - ${name}`);
            } catch (e) {
                failed++;
                print(`not ok - ${name}`);
                printerr(`${name}: ${e.message}\n${e.stack}`);
            }
        }
    })().finally(() => loop.quit());
    loop.run();
    print(`${passed} passed, ${failed} failed`);
    return failed > 0 || passed === 0 ? 1 : 0;
}

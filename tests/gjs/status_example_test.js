// SPDX-License-Identifier: LGPL-2.1-or-later
// examples/status.js against optics-sim: the values of the built-in device,
// the deadline against a daemon that stopped, and a bus that is not there.
import GLib from 'gi://GLib';
import System from 'system';

import {SOURCE_DIR, Simulator, assertEqual, runProgram, runTests} from './harness.js';

const GJS = GLib.getenv('OPTICS_GJS') ?? 'gjs';
const EXAMPLE = `${SOURCE_DIR}/examples/status.js`;

const run = (address, ...args) =>
    runProgram([GJS, '-m', EXAMPLE, ...args], {DBUS_SYSTEM_BUS_ADDRESS: address});

// The built-in device: unit 0 a 10x zoom lens with continuous focus, unit 1 a
// fixed lens with installation focus; both at their starting values.
const DEFAULT_DEVICE = [
    'unit 0 capabilities: zoom, continuous focus, autofocus',
    'unit 0 zoom: 0',
    'unit 0 zoom speed: 0.5',
    'unit 0 magnification: 1 to 10',
    'unit 0 focus: 0.5',
    'unit 0 focus window: 0, 0, 1 x 1',
    'unit 0 autofocus: off',
    'unit 0 focus moving: no',
    'unit 0 margin dioptres: -3 to 5',
    'unit 0 daynight controllable: yes',
    'unit 0 daynight state: day',
    'unit 0 daynight mode: on',
    'unit 0 camblock status: 0',
    'unit 0 reset status: ready',
    'unit 0 fov: wide 60 x 34, tele 6 x 3.4',
    'unit 1 capabilities: installation focus, autofocus',
    'unit 1 focus: 0.5',
    'unit 1 focus window: 0, 0, 1 x 1',
    'unit 1 focus moving: no',
    'unit 1 margin dioptres: -3 to 5',
    'unit 1 daynight controllable: yes',
    'unit 1 daynight state: day',
    'unit 1 daynight mode: on',
    'unit 1 camblock status: 0',
    'unit 1 reset status: ready',
    'unit 1 fov: wide 60 x 34, tele 6 x 3.4',
];

const status = runTests({
    'every value of the built-in device': async () => {
        const sim = new Simulator();
        try {
            const ran = await run(sim.address);
            assertEqual([ran.status, ran.err], [0, ''], 'exit status and stderr');
            assertEqual(ran.out.split('\n'), [...DEFAULT_DEVICE, ''], 'stdout');
            // Only reads were sent, each value once per unit that has it.
            const members = sim.callsSinceMark().map(call => call.split(' ')[2]);
            assertEqual(members.filter(m => /\.Set/.test(m)), [], 'setters sent');
            assertEqual(members.filter(m => m.endsWith('.GetDriverStatus')).length, 2,
                'GetDriverStatus calls');
            assertEqual(members.filter(m => m.endsWith('.GetLegacyFocusPosition')).length, 1,
                'GetLegacyFocusPosition calls (unit 1 has installation focus)');
        } finally {
            sim.stop();
        }
    },

    // A daemon that stopped answers nothing: the deadline ends the first
    // call still pending, and the example says so.
    'the deadline against a stopped daemon': async () => {
        const sim = new Simulator();
        sim.process.send_signal(19 /* SIGSTOP */);
        try {
            // Long enough to connect on a loaded machine; the call never ends.
            const ran = await run(sim.address, '3');
            assertEqual([ran.status, ran.out, ran.err], [1, 'unit 0 capabilities: timed out\n', ''],
                'exit status and outputs');
        } finally {
            sim.stop();
        }
    },

    'a bus that is not there': async () => {
        const sim = new Simulator();
        sim.stop();
        const ran = await run(sim.address, '5');
        assertEqual(ran.status, 1, 'exit status');
        if (!/^system bus: failed: Could not connect: .+\n$/.test(ran.out))
            throw new Error(`stdout: ${JSON.stringify(ran.out)}`);
    },
});
System.exit(status);

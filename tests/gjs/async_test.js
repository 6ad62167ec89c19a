// SPDX-License-Identifier: LGPL-2.1-or-later
// The _async/_finish pairs through GJS against optics-sim: what each kind of
// function gives blocking, from a callback and promisified, errors matched
// against Optics.Error, Promise.all over both units, cancellation and the
// caller's main context.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import Optics from 'gi://Optics?version=0';
import System from 'system';

import {SOURCE_DIR, Simulator, assertEqual, rejection, runTests} from './harness.js';

const PAIRS = ['set_zoom', 'get_zoom', 'get_magnification_limits', 'get_fov_limits',
    'is_daynight_controllable', 'get_daynight_state', 'get_focus_moving', 'get_capabilities',
    'get_camerablock_status', 'get_reset_status'];
for (const name of PAIRS)
    Gio._promisify(Optics, `${name}_async`, `${name}_finish`);

const UNIT0 = '/com/vorn/Optics0';
const OPTICSD = `com.vorn.Optics2 ${UNIT0}`;
const property = (iface, name) => `${OPTICSD} org.freedesktop.DBus.Properties.Get ('${iface}', '${name}')`;
const FOV = 'com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/FieldOfView com.vorn.ExtendedProperties.GetMany ' +
    "('com.vorn.FieldOfView', ['WideHorizontal', 'WideVertical', 'TeleHorizontal', 'TeleVertical'])";

const sim = new Simulator('--instant', '--config', `${SOURCE_DIR}/tests/gjs/device.conf`);
GLib.setenv('DBUS_SYSTEM_BUS_ADDRESS', sim.address, true);
// Held, as an application holds it; closed before the simulator stops its bus.
const bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, null);

// Both capability records and unit 0's maximum magnification cached, so each
// case sees only its own exchanges.
Optics.get_capabilities(0);
Optics.get_capabilities(1);
Optics.get_magnification_limits(0);

// One call in callback style: what _finish gives in the callback.
function fromCallback(name, args) {
    return new Promise((resolve, reject) => {
        Optics[`${name}_async`](...args, null, (source, result) => {
            try {
                resolve(Optics[`${name}_finish`](result));
            } catch (e) {
                reject(e);
            }
        });
    });
}

const plain = caps => ({
    zoom: caps.zoom_supported, focus: caps.focus_supported,
    continuous: caps.continuous_focus_supported, installation: caps.installation_focus_supported,
    autofocus: caps.autofocus_supported,
});

const status = runTests({
    // GJS keeps the C result that the header marks (skip): a blocking call and
    // _finish give it first, before the out-values; _promisify drops a leading
    // true from an array, so an awaited call gives the out-values as an array,
    // a single one too. A function without outs gives true either way, and
    // is_daynight_controllable its answer.
    'each kind of function as GJS gives it, blocking, from a callback and awaited': async () => {
        const rows = [
            ['set_zoom', [0, 0.25], true, true,
                [`${OPTICSD} com.vorn.Zoom1.SetMagnification (3.25,)`]],
            ['get_zoom', [0], [true, 0.25], [0.25], [`${OPTICSD} com.vorn.Zoom1.GetMagnification ()`]],
            ['get_magnification_limits', [0], [true, 1, 10], [1, 10], []],
            ['get_fov_limits', [0], [true, 58, 33, 5.5, 3.1], [58, 33, 5.5, 3.1], [FOV]],
            ['is_daynight_controllable', [0], true, true,
                [property('com.vorn.DayNight1', 'ControllableDayNight')]],
            ['is_daynight_controllable', [1], false, false,
                [property('com.vorn.DayNight1', 'ControllableDayNight').replace(UNIT0, '/com/vorn/Optics1')]],
            ['get_daynight_state', [0], [true, Optics.DaynightState.NIGHT], [Optics.DaynightState.NIGHT],
                [`${OPTICSD} com.vorn.DayNight1.GetDayNight ()`]],
            ['get_focus_moving', [0], [true, false], [false], [property('com.vorn.Focus1', 'isMoving')]],
        ];
        for (const [name, args, blocking, awaited, sent] of rows) {
            const what = `${name}(${args})`;
            sim.mark();
            assertEqual(Optics[name](...args), blocking, `${what} blocking`);
            assertEqual(await fromCallback(name, args), blocking, `${what} _finish in a callback`);
            assertEqual(await Optics[`${name}_async`](...args, null), awaited, `${what} awaited`);
            assertEqual(sim.callsSinceMark(), [...sent, ...sent, ...sent], `${what} sent`);
        }
        // A record comes as the boxed Optics.Capabilities, in the same places.
        const [ok, blockingCaps] = Optics.get_capabilities(0);
        const awaitedCaps = await Optics.get_capabilities_async(0, null);
        assertEqual([ok, awaitedCaps.length, awaitedCaps[0] instanceof Optics.Capabilities], [true, 1, true],
            'get_capabilities shapes');
        const want = {zoom: true, focus: true, continuous: true, installation: false, autofocus: true};
        assertEqual([plain(blockingCaps), plain(awaitedCaps[0])], [want, want], 'get_capabilities(0)');
    },

    // Every failure is an Optics.Error, blocking or awaited alike, and
    // matches its code; a refusal sends nothing.
    'errors are Optics.Error, thrown and rejected alike': async () => {
        const rows = [
            ['set_zoom', [0, 1.5], Optics.Error.INVALID_PARAMETER,
                'Invalid parameter value: Invalid zoom value'],
            ['get_zoom', [2], Optics.Error.INVALID_PARAMETER, 'Invalid parameter value: Invalid optics index'],
            ['get_zoom', [1], Optics.Error.NOT_SUPPORTED, 'Function not supported: Zoom control is not provided'],
            // No image daemon for unit 1: the bus answers for it.
            ['get_fov_limits', [1], Optics.Error.DBUS_CALL,
                'Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: ' +
                'The name com.vorn.Pixd1.ch1 was not provided by any .service files'],
        ];
        for (const [name, args, code, message] of rows) {
            const what = `${name}(${args})`;
            sim.mark();
            let thrown = null;
            try {
                Optics[name](...args);
            } catch (e) {
                thrown = e;
            }
            const rejected = await rejection(Optics[`${name}_async`](...args, null), what);
            for (const [how, e] of [['thrown', thrown], ['rejected', rejected]]) {
                assertEqual([e instanceof Optics.Error, e.matches(Optics.Error, code), e.code, e.message],
                    [true, true, code, message], `${what} ${how}`);
            }
            assertEqual(sim.callsSinceMark(), [], `${what} sent`);
        }
    },

    // Both units' values read at once, one Promise.all for each unit inside
    // one for both.
    'Promise.all over both units': async () => {
        sim.mark();
        const [unit0, unit1] = await Promise.all([0, 1].map(unit => Promise.all([
            Optics.get_capabilities_async(unit, null).then(([caps]) => plain(caps)),
            Optics.is_daynight_controllable_async(unit, null),
            Optics.get_daynight_state_async(unit, null),
            Optics.get_camerablock_status_async(unit, null),
            Optics.get_reset_status_async(unit, null),
        ])));
        assertEqual(unit0, [
            {zoom: true, focus: true, continuous: true, installation: false, autofocus: true}, true,
            [Optics.DaynightState.NIGHT], [4711], [Optics.ResetStatus.READY]], 'unit 0');
        assertEqual(unit1, [
            {zoom: false, focus: false, continuous: false, installation: false, autofocus: false}, false,
            [Optics.DaynightState.DAY], [0], [Optics.ResetStatus.TEMPERATURE]], 'unit 1');
        // The capabilities come from the cache; the rest is one exchange each.
        const sent = unit => [
            property('com.vorn.DayNight1', 'ControllableDayNight'),
            `${OPTICSD} com.vorn.DayNight1.GetDayNight ()`,
            `${OPTICSD} com.vorn.Optics2.GetDriverStatus ()`,
            property('com.vorn.Optics2', 'ResetStatus'),
        ].map(call => call.replace(UNIT0, `/com/vorn/Optics${unit}`));
        assertEqual(sim.callsSinceMark().sort(), [...sent(0), ...sent(1)].sort(), 'sent');
    },

    'a cancelled call rejects with Gio.IOErrorEnum.CANCELLED': async () => {
        const cancelled = new Gio.Cancellable();
        cancelled.cancel();
        sim.mark();
        const before = await rejection(Optics.get_zoom_async(0, cancelled), 'cancelled before');
        assertEqual([before.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED), sim.callsSinceMark()],
            [true, []], 'cancelled before the call: the error, and nothing sent');

        // Cancelled while its exchange is on its way: the promise ends at once,
        // and the unit answers the next call as before.
        const cancellable = new Gio.Cancellable();
        const during = Optics.get_fov_limits_async(0, cancellable);
        cancellable.cancel();
        const e = await rejection(during, 'cancelled in flight');
        assertEqual(e.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED), true, 'cancelled in flight');
        assertEqual(await Optics.get_fov_limits_async(0, null), [58, 33, 5.5, 3.1], 'the next call');
    },

    // The callback comes in the thread-default context of the caller: with
    // a context of its own pushed, the default one never runs it.
    'the callback runs in the caller\'s thread-default context': async () => {
        const context = new GLib.MainContext();
        context.push_thread_default();
        let zoom = null;
        try {
            Optics.get_zoom_async(0, null, (source, result) => {
                [, zoom] = Optics.get_zoom_finish(result);
            });
        } finally {
            context.pop_thread_default();
        }
        // The default context, the one the test's loop runs, for a while.
        const until = GLib.get_monotonic_time() + 100000;
        while (GLib.get_monotonic_time() < until)
            GLib.MainContext.default().iteration(false);
        assertEqual(zoom, null, 'after iterating the default context');
        while (zoom === null)
            context.iteration(true);
        assertEqual(zoom, 0.25, 'after iterating its own');
    },
});

bus.close_sync(null);
sim.stop();
System.exit(status);

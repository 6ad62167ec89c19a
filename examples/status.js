#!/usr/bin/env -S gjs -m
// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads every value of every optics unit at once, each read a promise over an
// _async/_finish pair, with a deadline that cancels whatever is still pending.
// Prints one line per value, or its error; exits 1 when anything failed.
//
//     gjs -m examples/status.js [SECONDS]     the deadline, default 5
//
// From the build tree, against the simulator:
//
//     eval "$(build/optics-sim --private --daemon)"
//     GI_TYPELIB_PATH=build LD_LIBRARY_PATH=build gjs -m examples/status.js
//     kill "$OPTICS_SIM_PID"
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import Optics from 'gi://Optics?version=0';
import System from 'system';

const onOff = on => on ? 'on' : 'off';
const yesNo = yes => yes ? 'yes' : 'no';
const nameOf = (enumeration, value) =>
    Object.keys(enumeration).find(k => enumeration[k] === value).toLowerCase();

// Each value: its pair, what the unit must have, and its text. A promisified
// _finish resolves to an array of the out-values, is_daynight_controllable to
// its answer.
const ITEMS = [
    ['zoom', 'get_zoom', 'zoom', ([z]) => `${z}`],
    ['zoom speed', 'get_zoom_speed', 'zoom', ([s]) => `${s}`],
    ['magnification', 'get_magnification_limits', 'zoom', ([lo, hi]) => `${lo} to ${hi}`],
    ['focus', 'get_focus', 'focus', ([f]) => `${f}`],
    ['focus window', 'get_focus_window', 'focus', ([x, y, w, h]) => `${x}, ${y}, ${w} x ${h}`],
    ['autofocus', 'get_continuous_autofocus_enabled_status', 'continuous', ([on]) => onOff(on)],
    ['focus moving', 'get_focus_moving', 'focus', ([moving]) => yesNo(moving)],
    ['margin dioptres', 'get_uncompensated_margin_dioptre_limits', 'focus',
        ([lo, hi]) => `${lo} to ${hi}`],
    ['daynight controllable', 'is_daynight_controllable', null, yesNo],
    ['daynight state', 'get_daynight_state', null, ([s]) => nameOf(Optics.DaynightState, s)],
    ['daynight mode', 'get_daynight_mode', null, ([m]) => nameOf(Optics.DaynightMode, m)],
    ['camblock status', 'get_camerablock_status', null, ([s]) => `${s}`],
    ['reset status', 'get_reset_status', null,
        ([s]) => nameOf(Optics.ResetStatus, s).replace(/^error_/, 'error:')],
    ['fov', 'get_fov_limits', null, ([wh, wv, th, tv]) => `wide ${wh} x ${wv}, tele ${th} x ${tv}`],
];
for (const name of ['get_capabilities', ...ITEMS.map(item => item[1])])
    Gio._promisify(Optics, `${name}_async`, `${name}_finish`);
Gio._promisify(Gio, 'bus_get', 'bus_get_finish');

const needs = {
    zoom: caps => caps.zoom_supported,
    focus: caps => caps.focus_supported,
    continuous: caps => caps.continuous_focus_supported,
};

function capabilitiesText(caps) {
    const names = [[caps.zoom_supported, 'zoom'],
        [caps.continuous_focus_supported, 'continuous focus'],
        [caps.installation_focus_supported, 'installation focus'],
        [caps.autofocus_supported, 'autofocus']].filter(([has]) => has).map(([, name]) => name);
    return names.length ? names.join(', ') : 'none';
}

async function status(cancellable) {
    // Held for the program's life, the connection is not opened anew per call.
    try {
        bus = await Gio.bus_get(Gio.BusType.SYSTEM, cancellable);
    } catch (e) {
        return [['system bus', {error: e}]];
    }
    // The units one after the other, until an index is refused as invalid.
    const units = [];
    for (let unit = 0; unit < 10; unit++) {
        try {
            const [caps] = await Optics.get_capabilities_async(unit, cancellable);
            units.push(caps);
        } catch (e) {
            if (unit > 0 && e.matches(Optics.Error, Optics.Error.INVALID_PARAMETER))
                break;
            return [[`unit ${unit} capabilities`, {error: e}]];
        }
    }
    // Then every value of every unit at once.
    const reads = [];
    units.forEach((caps, unit) => {
        reads.push([`unit ${unit} capabilities`, capabilitiesText(caps)]);
        for (const [label, name, need, text] of ITEMS) {
            if (!need || needs[need](caps)) {
                reads.push([`unit ${unit} ${label}`,
                    Optics[`${name}_async`](unit, cancellable).then(text)]);
            }
        }
    });
    const outcomes = await Promise.allSettled(reads.map(([, read]) => read));
    return reads.map(([label], i) => [label, outcomes[i].status === 'fulfilled'
        ? {value: outcomes[i].value} : {error: outcomes[i].reason}]);
}

const deadline = Number(ARGV[0] ?? 5);
if (!(deadline > 0 && deadline <= 3600)) {
    printerr('usage: status.js [SECONDS]   (the deadline, above 0 and up to 3600, default 5)');
    System.exit(2);
}
let bus = null;
const cancellable = new Gio.Cancellable();
let timedOut = false;
GLib.timeout_add(GLib.PRIORITY_DEFAULT, deadline * 1000, () => {
    timedOut = true;
    cancellable.cancel();
    return GLib.SOURCE_REMOVE;
});

const loop = new GLib.MainLoop(null, false);
let exitStatus = 0;
status(cancellable).then(lines => {
    for (const [label, {value, error}] of lines) {
        if (!error) {
            print(`${label}: ${value}`);
        } else if (timedOut && error.matches?.(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED)) {
            print(`${label}: timed out`);
            exitStatus = 1;
        } else {
            print(`${label}: failed: ${error.message}`);
            exitStatus = 1;
        }
    }
}).catch(e => {
    logError(e);
    exitStatus = 1;
}).finally(() => loop.quit());
loop.run();
System.exit(exitStatus);

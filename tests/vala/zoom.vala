// SPDX-License-Identifier: LGPL-2.1-or-later
// A Vala program on Optics-0.vapi: reads unit FIRST's zoom, blocking, then
// unit SECOND's from a main loop, and prints the Optics.Error that the second
// read throws. zoom [FIRST [SECOND]], by default 0 and 7.
async int read_other (uint32 unit) {
    try {
        double zoom;
        yield Optics.get_zoom_async (unit, null, out zoom);
        print ("unit %u zoom %g\n", unit, zoom);
        return 1;
    } catch (Optics.Error.INVALID_PARAMETER e) {
        print ("Optics.Error.INVALID_PARAMETER %s %d: %s\n", e.domain.to_string (), e.code, e.message);
        return 0;
    } catch (Optics.Error e) {
        print ("Optics.Error %s %d: %s\n", e.domain.to_string (), e.code, e.message);
        return 1;
    } catch (GLib.Error e) {
        print ("another error %s %d: %s\n", e.domain.to_string (), e.code, e.message);
        return 1;
    }
}

int main (string[] args) {
    uint32 first = args.length > 1 ? (uint32) uint64.parse (args[1]) : 0;
    uint32 second = args.length > 2 ? (uint32) uint64.parse (args[2]) : 7;
    try {
        double zoom;
        Optics.get_zoom (first, out zoom);
        print ("unit %u zoom %g\n", first, zoom);
    } catch (GLib.Error e) {
        print ("unit %u failed: %s %d: %s\n", first, e.domain.to_string (), e.code, e.message);
        return 1;
    }
    var loop = new MainLoop ();
    int status = 1;
    read_other.begin (second, (obj, res) => {
        status = read_other.end (res);
        loop.quit ();
    });
    loop.run ();
    return status;
}

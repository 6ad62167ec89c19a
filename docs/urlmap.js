// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the reference links for the types of the libraries it builds on.
baseURLs = [
    [ 'GLib', 'https://docs.gtk.org/glib/' ],
    [ 'Gio', 'https://docs.gtk.org/gio/' ],
]

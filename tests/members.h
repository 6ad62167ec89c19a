// SPDX-License-Identifier: LGPL-2.1-or-later
// The daemons' members as the suites watch and script them on the bus, one
// matcher each, and the messages several suites expect: written once, here.
#ifndef OPTICS_TESTS_MEMBERS_H
#define OPTICS_TESTS_MEMBERS_H

#include "simulator.h"

namespace optics_test {

using optics_sim::Match;

// The interfaces.
inline constexpr char kZoom[] = "com.vorn.Zoom1";
// These names are compile-time constants, so they are ready before the matchers below are built
// from them.
inline constexpr char kFocus[] = "com.vorn.Focus1";
inline constexpr char kDayNight[] = "com.vorn.DayNight1";
// The same text is also the optics daemon's bus name, the destination of its calls. In a matcher
// it stands for the interface.
inline constexpr char kOptics[] = "com.vorn.Optics2";
inline constexpr char kContinuous[] = "com.vorn.ContinuousFocus";
inline constexpr char kInstallation[] = "com.vorn.InstallationFocus";

// Discovery and capabilities.
inline const Match kManagedObjects =
    Match::method("org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
// Names no object path, so it matches introspection of whichever object is asked. A suite that
// cares about the object narrows a matcher with at(path).
inline const Match kIntrospect = Match::method("org.freedesktop.DBus.Introspectable", "Introspect");
// On the bus a property read is a call of org.freedesktop.DBus.Properties.Get with the interface
// and the property as arguments; Match::get picks it out by those two.
inline const Match kControllableZoom = Match::get(kZoom, "ControllableZoom");
inline const Match kControllableFocus = Match::get(kFocus, "ControllableFocus");

// Zoom (optics daemon).
inline const Match kZoomMethods = Match::method(kZoom, "");  // every method of the interface
inline const Match kSetTraceMode = Match::method(kZoom, "SetZoomTraceMode");
inline const Match kGetZoomSpeed = Match::method(kZoom, "GetZoomSpeed");
inline const Match kSetMagnification = Match::method(kZoom, "SetMagnification");
inline const Match kGetMagnification = Match::method(kZoom, "GetMagnification");
inline const Match kMaxMagnification = Match::get(kZoom, "MaxMagnification");
// Zoom and focus both have a method called Stop, so the interface is what tells this matcher from
// kFocusStop.
inline const Match kZoomStop = Match::method(kZoom, "Stop");

// Focus drive and FBC (optics daemon).
inline const Match kMinMargin = Match::get(kFocus, "MinMarginDioptre");
inline const Match kMaxMargin = Match::get(kFocus, "MaxMarginDioptre");
inline const Match kIrCompensation = Match::method(kFocus, "SetEnabledIrCompensation");
inline const Match kFocusStop = Match::method(kFocus, "Stop");
// The lower-case first letter belongs to the name. D-Bus names are case-sensitive, so "IsMoving"
// would match nothing.
inline const Match kIsMoving = Match::get(kFocus, "isMoving");
inline const Match kSetFbc = Match::method(kFocus, "SetFBCEnabled");
inline const Match kFbcSupported = Match::get(kFocus, "FBCSupported");

// Day/night (optics daemon).
inline const Match kSetDayNight = Match::method(kDayNight, "SetDayNight");
inline const Match kGetDayNight = Match::method(kDayNight, "GetDayNight");
inline const Match kSetDayNightMode = Match::method(kDayNight, "SetDayNightMode");
inline const Match kGetDayNightMode = Match::method(kDayNight, "GetDayNightMode");
inline const Match kControllableDayNight = Match::get(kDayNight, "ControllableDayNight");

// Maintenance and status (optics daemon).
inline const Match kReset = Match::method(kOptics, "Reset");
inline const Match kResetPositions = Match::method(kOptics, "ResetPositions");
inline const Match kDriverStatus = Match::method(kOptics, "GetDriverStatus");
// A property, where the driver status above is a method. A scripted value for it is given as
// Answer::value, while a method's answer is the whole reply tuple.
inline const Match kResetStatus = Match::get(kOptics, "ResetStatus");

// The image daemon's focus object (continuous focus) and field of view.
inline const Match kSetLegacyFocus = Match::method(kContinuous, "SetLegacyFocusPosition");
inline const Match kGetLegacyFocus = Match::method(kContinuous, "GetLegacyFocusPosition");
inline const Match kSetEnabled = Match::method(kContinuous, "SetEnabled");
inline const Match kSearch = Match::method(kContinuous, "Search");
inline const Match kEnabled = Match::get(kContinuous, "Enabled");
inline const Match kFocusWindow = Match::get(kContinuous, "FocusWindow");
inline const Match kFromDioptre = Match::method(kContinuous, "GetLegacyFocusPositionFromDioptre");
// Takes an interface and a list of property names, signature (sas), so one call stands for the
// reading of several properties.
inline const Match kGetMany = Match::method("com.vorn.ExtendedProperties", "GetMany");
// Matches a write to whichever property; the arguments tell which one was set.
inline const Match kPropertiesSet = Match::method("org.freedesktop.DBus.Properties", "Set");

// Messages.
inline constexpr char kBusy[] =
    "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy";
// The library's own refusal, raised before the requested method is sent, so it carries no GDBus
// text as kBusy does.
inline constexpr char kInvalidIndex[] = "Invalid parameter value: Invalid optics index";

}  // namespace optics_test

#endif  // OPTICS_TESTS_MEMBERS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// What the simulator's objects tell of themselves: the standard interfaces it
// answers itself, and the XML of an Introspect reply.
#include <map>

#include "simulator.h"

namespace optics_sim {

namespace {

// No signal is listed anywhere: the simulator emits none.
const std::map<std::string, InterfaceInfo> &standard_interfaces() {
  // Built once, at the first call, and kept until the program ends, so pointers to its entries
  // stay valid. Each name stands twice: the key serves the lookup, while the name inside the entry
  // is what introspection_xml writes, so the two must agree. A method lists its input arguments
  // first, then its output; Set has an empty second list because it returns nothing.
  static const std::map<std::string, InterfaceInfo> interfaces{
      {"org.freedesktop.DBus.Properties",
       {"org.freedesktop.DBus.Properties",
        {{"Get", {{"interface_name", "s"}, {"property_name", "s"}}, {{"value", "v"}}},
         {"GetAll", {{"interface_name", "s"}}, {{"properties", "a{sv}"}}},
         {"Set", {{"interface_name", "s"}, {"property_name", "s"}, {"value", "v"}}, {}}},
        {}}},
      {"org.freedesktop.DBus.Introspectable",
       {"org.freedesktop.DBus.Introspectable", {{"Introspect", {}, {{"xml_data", "s"}}}}, {}}},
      {"org.freedesktop.DBus.Peer",
       {"org.freedesktop.DBus.Peer",
        {{"GetMachineId", {}, {{"machine_uuid", "s"}}}, {"Ping", {}, {}}},
        {}}},
      {"org.freedesktop.DBus.ObjectManager",
       {"org.freedesktop.DBus.ObjectManager",
        {{"GetManagedObjects", {}, {{"objpath_interfaces_and_properties", "a{oa{sa{sv}}}"}}}},
        {}}},
  };
  return interfaces;
}

std::string escaped(const std::string &text) {
  // The escaped copy is heap memory; Owned frees it after the returned string has been built from
  // it.
  return optics::Owned<gchar>(g_markup_escape_text(text.c_str(), -1)).get();
}

// The direction goes in unescaped, so it has to be a plain literal such as "in". An empty list
// adds nothing.
void append_args(std::string *xml, const Args &args, const char *direction) {
  for (const Arg &a : args)
    *xml += "      <arg type=\"" + escaped(a.type) + "\" name=\"" + escaped(a.name) +
            "\" direction=\"" + direction + "\"/>\n";
}

}  // namespace

// Null means the name is not in the table; otherwise the pointer is into the static map and the
// caller must not free it.
const InterfaceInfo *standard_interface(const std::string &name) {
  auto it = standard_interfaces().find(name);
  return it == standard_interfaces().end() ? nullptr : &it->second;
}

// Only input arguments count: for GetAll that is its single "s", not the "a{sv}" it returns. An
// unknown interface or member gives an empty string rather than an error.
std::string standard_signature(const std::string &interface, const std::string &member) {
  const InterfaceInfo *info = standard_interface(interface);
  if (info != nullptr)
    for (const InterfaceInfo::Method &m : info->methods)
      if (m.name == member) return signature_of(m.in);
  return "";
}

// Writes just the interfaces it is given, so a caller that wants the standard ones listed must
// pass them too.
std::string introspection_xml(const std::vector<InterfaceInfo> &interfaces,
                              const std::vector<std::string> &children) {
  std::string xml =
      "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";
  for (const InterfaceInfo &i : interfaces) {
    xml += "  <interface name=\"" + escaped(i.name) + "\">\n";
    for (const InterfaceInfo::Method &m : i.methods) {
      xml += "    <method name=\"" + escaped(m.name) + "\">\n";
      // Arguments keep their list order, since a D-Bus signature is read from that order.
      append_args(&xml, m.in, "in");
      append_args(&xml, m.out, "out");
      xml += "    </method>\n";
    }
    // No PropertiesChanged ever comes: a tool that would wait for one reads again instead.
    for (const InterfaceInfo::Property &p : i.properties)
      xml += "    <property type=\"" + escaped(p.type) + "\" name=\"" + escaped(p.name) +
             "\" access=\"" + (p.writable ? "readwrite" : "read") +
             "\">\n      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" "
             "value=\"false\"/>\n    </property>\n";
    xml += "  </interface>\n";
  }
  // Children are named without their contents; a client introspects each child's own path to learn
  // more.
  for (const std::string &child : children) xml += "  <node name=\"" + escaped(child) + "\"/>\n";
  return xml + "</node>\n";
}

}  // namespace optics_sim

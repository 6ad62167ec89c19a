// SPDX-License-Identifier: LGPL-2.1-or-later
// The values opticsctl reads, one row each with its printer: the reading
// commands, status and watch all take their reads from here.
#ifndef OPTICSCTL_READS_H
#define OPTICSCTL_READS_H

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

#include "calls.h"
#include "context.h"

namespace opticsctl {

// Starts one value's read in a batch; its fields land in the slot when the
// read ends (after settle(), for a read made of several calls).
using Reader = std::function<void(const Context &, Calls &, Slot &)>;

struct ValueRead {
  std::string key;  // the document's key, as status and watch name the value
  Reader start;
};

// What status shows, in its order: the capabilities first.
const std::vector<ValueRead> &status_reads();
// A read by its key: those of status, and "daynight.state", "daynight.mode"
// and "daynight.controllable" alone. Null for another key.
const ValueRead *find_read(const std::string &key);

void read_capabilities_of(Calls &calls, Slot &s, guint32 unit);

// Starts every read at once and waits for them all to end: the fields or
// the error of reads[i] in slots[i], settled.
void read_all(const Context &c, const std::vector<const ValueRead *> &reads, Slot *slots);

// The read of `key` to its end, bounded by the run's deadline.
bool read_one(const Context &c, const std::string &key, Report &r, GError **error);

// A refusal for want of support is skipped with its reason; any other
// failure stands in place of the value.
void place(Report &r, const std::string &key, Slot &s);

// Whether the reads all failed alike, of a cause that ends every call (the
// same daemon absent, or no bus): that is said once, not in every place.
bool failed_alike(const std::vector<const Slot *> &slots);

}  // namespace opticsctl

#endif  // OPTICSCTL_READS_H

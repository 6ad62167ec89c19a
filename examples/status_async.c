// SPDX-License-Identifier: LGPL-2.1-or-later
/* Reads every value of every optics unit at once, from a GMainLoop: each read
 * is an _async call in flight beside the others, and a deadline cancels what
 * is still pending. Prints one line per value, or its error, in a fixed order.
 *
 *     optics-status-async [SECONDS]     the deadline, default 5
 *
 * Exit status: 0 when every value was read, 1 when any read failed or was
 * cut off by the deadline, 2 for a bad argument. */
#include <optics.h>
#include <stdio.h>
#include <stdlib.h>

#define MAX_UNITS 10 /* the optics daemon numbers its units from 0 to 9 */

typedef struct Status Status;

/* How one kind of value is started and finished into a line of text. */
typedef struct {
  const char *name;
  void (*start)(guint32 unit, GCancellable *cancellable, GAsyncReadyCallback callback,
                gpointer user_data);
  char *(*finish)(GAsyncResult *result, GError **error); /* NULL with the error set */
  int needs;                                             /* what the unit must have, or 0 */
} Item;

enum { NEEDS_ZOOM = 1, NEEDS_FOCUS, NEEDS_CONTINUOUS_FOCUS };

/* One value of one unit: its text once read, or its error. */
typedef struct {
  Status *status;
  guint32 unit;
  const Item *item;
  char *text;
  GError *error;
} Read;

struct Status {
  GMainLoop *loop;
  GCancellable *cancellable; /* every call's, cancelled by the deadline */
  double deadline;           /* seconds */
  gboolean timed_out;
  GDBusConnection *bus;
  OpticsCapabilities caps[MAX_UNITS];
  guint32 units;
  GPtrArray *reads; /* of Read, in the order they are printed */
  guint pending;    /* calls in flight */
};

static const char *const daynight_states[] = {"day", "night"};
static const char *const daynight_modes[] = {"on", "off", "auto"};
static const char *const reset_statuses[] = {
    "ready", "progressing", "error:zoom", "error:focus", "temperature", "not_ready", "cancelled"};

static const char *name_of(const char *const *names, size_t count, int value) {
  return value >= 0 && (size_t)value < count ? names[value] : "unknown";
}

static char *yes_no(gboolean value) { return g_strdup(value ? "yes" : "no"); }

/* The _finish side of each value, as text; NULL with the error set. */
static char *finish_zoom(GAsyncResult *r, GError **e) {
  gdouble v;
  return optics_get_zoom_finish(r, &v, e) ? g_strdup_printf("%g", v) : NULL;
}
static char *finish_zoom_speed(GAsyncResult *r, GError **e) {
  gdouble v;
  return optics_get_zoom_speed_finish(r, &v, e) ? g_strdup_printf("%g", v) : NULL;
}
static char *finish_magnification(GAsyncResult *r, GError **e) {
  gdouble lo, hi;
  return optics_get_magnification_limits_finish(r, &lo, &hi, e)
             ? g_strdup_printf("%g to %g", lo, hi)
             : NULL;
}
static char *finish_focus(GAsyncResult *r, GError **e) {
  gdouble v;
  return optics_get_focus_finish(r, &v, e) ? g_strdup_printf("%g", v) : NULL;
}
static char *finish_focus_window(GAsyncResult *r, GError **e) {
  gdouble x, y, w, h;
  return optics_get_focus_window_finish(r, &x, &y, &w, &h, e)
             ? g_strdup_printf("%g, %g, %g x %g", x, y, w, h)
             : NULL;
}
static char *finish_autofocus(GAsyncResult *r, GError **e) {
  gboolean on;
  return optics_get_continuous_autofocus_enabled_status_finish(r, &on, e)
             ? g_strdup(on ? "on" : "off")
             : NULL;
}
static char *finish_focus_moving(GAsyncResult *r, GError **e) {
  gboolean moving;
  return optics_get_focus_moving_finish(r, &moving, e) ? yes_no(moving) : NULL;
}
static char *finish_margin_dioptres(GAsyncResult *r, GError **e) {
  gdouble lo, hi;
  return optics_get_uncompensated_margin_dioptre_limits_finish(r, &lo, &hi, e)
             ? g_strdup_printf("%g to %g", lo, hi)
             : NULL;
}
/* The one function whose result is the answer: FALSE with no error is "no". */
static char *finish_daynight_controllable(GAsyncResult *r, GError **e) {
  GError *local = NULL;
  gboolean yes = optics_is_daynight_controllable_finish(r, &local);
  if (local != NULL) {
    g_propagate_error(e, local);
    return NULL;
  }
  return yes_no(yes);
}
static char *finish_daynight_state(GAsyncResult *r, GError **e) {
  OpticsDaynightState s;
  return optics_get_daynight_state_finish(r, &s, e)
             ? g_strdup(name_of(daynight_states, G_N_ELEMENTS(daynight_states), s))
             : NULL;
}
static char *finish_daynight_mode(GAsyncResult *r, GError **e) {
  OpticsDaynightMode m;
  return optics_get_daynight_mode_finish(r, &m, e)
             ? g_strdup(name_of(daynight_modes, G_N_ELEMENTS(daynight_modes), m))
             : NULL;
}
static char *finish_camblock_status(GAsyncResult *r, GError **e) {
  gint32 s;
  return optics_get_camerablock_status_finish(r, &s, e) ? g_strdup_printf("%d", s) : NULL;
}
static char *finish_reset_status(GAsyncResult *r, GError **e) {
  OpticsResetStatus s;
  return optics_get_reset_status_finish(r, &s, e)
             ? g_strdup(name_of(reset_statuses, G_N_ELEMENTS(reset_statuses), s))
             : NULL;
}
static char *finish_fov(GAsyncResult *r, GError **e) {
  gdouble wh, wv, th, tv;
  return optics_get_fov_limits_finish(r, &wh, &wv, &th, &tv, e)
             ? g_strdup_printf("wide %g x %g, tele %g x %g", wh, wv, th, tv)
             : NULL;
}

static const Item items[] = {
    {"zoom", optics_get_zoom_async, finish_zoom, NEEDS_ZOOM},
    {"zoom speed", optics_get_zoom_speed_async, finish_zoom_speed, NEEDS_ZOOM},
    {"magnification", optics_get_magnification_limits_async, finish_magnification, NEEDS_ZOOM},
    {"focus", optics_get_focus_async, finish_focus, NEEDS_FOCUS},
    {"focus window", optics_get_focus_window_async, finish_focus_window, NEEDS_FOCUS},
    {"autofocus", optics_get_continuous_autofocus_enabled_status_async, finish_autofocus,
     NEEDS_CONTINUOUS_FOCUS},
    {"focus moving", optics_get_focus_moving_async, finish_focus_moving, NEEDS_FOCUS},
    {"margin dioptres", optics_get_uncompensated_margin_dioptre_limits_async,
     finish_margin_dioptres, NEEDS_FOCUS},
    {"daynight controllable", optics_is_daynight_controllable_async, finish_daynight_controllable,
     0},
    {"daynight state", optics_get_daynight_state_async, finish_daynight_state, 0},
    {"daynight mode", optics_get_daynight_mode_async, finish_daynight_mode, 0},
    {"camblock status", optics_get_camerablock_status_async, finish_camblock_status, 0},
    {"reset status", optics_get_reset_status_async, finish_reset_status, 0},
    {"fov", optics_get_fov_limits_async, finish_fov, 0},
};

static gboolean unit_has(const OpticsCapabilities *caps, int needs) {
  switch (needs) {
    case NEEDS_ZOOM:
      return caps->zoom_supported;
    case NEEDS_FOCUS:
      return caps->focus_supported;
    case NEEDS_CONTINUOUS_FOCUS:
      return caps->continuous_focus_supported;
    default:
      return TRUE;
  }
}

/* A read is added where it is printed, in the order of starting. */
static Read *read_new(Status *status, guint32 unit, const Item *item) {
  Read *read = g_new0(Read, 1);
  read->status = status;
  read->unit = unit;
  read->item = item;
  g_ptr_array_add(status->reads, read);
  return read;
}

static void read_free(gpointer data) {
  Read *read = data;
  g_free(read->text);
  g_clear_error(&read->error);
  g_free(read);
}

/* A call has ended; the loop ends with the last one in flight. */
static void call_ended(Status *status) {
  if (--status->pending == 0) g_main_loop_quit(status->loop);
}

static void value_ready(GObject *source, GAsyncResult *result, gpointer data) {
  (void)source;
  Read *read = data;
  read->text = read->item->finish(result, &read->error);
  call_ended(read->status);
}

/* Every value of every unit, all started at once. */
static void start_values(Status *status) {
  for (guint32 unit = 0; unit < status->units; unit++)
    for (size_t i = 0; i < G_N_ELEMENTS(items); i++)
      if (unit_has(&status->caps[unit], items[i].needs)) {
        status->pending++;
        items[i].start(unit, status->cancellable, value_ready, read_new(status, unit, &items[i]));
      }
}

static char *capabilities_text(const OpticsCapabilities *caps) {
  GString *s = g_string_new(NULL);
  if (caps->zoom_supported) g_string_append(s, "zoom, ");
  if (caps->continuous_focus_supported) g_string_append(s, "continuous focus, ");
  if (caps->installation_focus_supported) g_string_append(s, "installation focus, ");
  if (caps->autofocus_supported) g_string_append(s, "autofocus, ");
  if (s->len == 0)
    g_string_append(s, "none");
  else
    g_string_truncate(s, s->len - 2);
  return g_string_free(s, FALSE);
}

static const Item capabilities = {"capabilities", NULL, NULL, 0};

static void start_capabilities(Status *status, guint32 unit);

/* The units are found one after the other: the first index refused as
 * invalid is the end of the device. Their values are read once all are
 * known, unless the deadline came first. */
static void capabilities_ready(GObject *source, GAsyncResult *result, gpointer data) {
  (void)source;
  Read *read = data;
  Status *status = read->status;
  OpticsCapabilities *caps = &status->caps[read->unit];
  if (optics_get_capabilities_finish(result, caps, &read->error)) {
    read->text = capabilities_text(caps);
    status->units = read->unit + 1;
    if (status->units < MAX_UNITS) {
      start_capabilities(status, status->units);
      call_ended(status);
      return;
    }
  } else if (read->unit > 0 &&
             g_error_matches(read->error, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) {
    g_ptr_array_remove(status->reads, read); /* past the last unit: nothing to print */
  }
  if (!g_cancellable_is_cancelled(status->cancellable)) start_values(status);
  call_ended(status);
}

static void start_capabilities(Status *status, guint32 unit) {
  status->pending++;
  optics_get_capabilities_async(unit, status->cancellable, capabilities_ready,
                                read_new(status, unit, &capabilities));
}

/* The deadline: whatever is still in flight ends at once, cancelled. */
static gboolean deadline_passed(gpointer data) {
  Status *status = data;
  status->timed_out = TRUE;
  g_cancellable_cancel(status->cancellable);
  return G_SOURCE_REMOVE;
}

static const Item system_bus = {"system bus", NULL, NULL, 0};

/* Held for the program's life, the connection is not opened anew per call. */
static void bus_ready(GObject *source, GAsyncResult *result, gpointer data) {
  (void)source;
  Status *status = data;
  GError *error = NULL;
  status->bus = g_bus_get_finish(result, &error);
  if (status->bus != NULL)
    start_capabilities(status, 0);
  else
    read_new(status, 0, &system_bus)->error = error;
  call_ended(status);
}

static gint by_unit(gconstpointer a, gconstpointer b) {
  const Read *x = *(const Read *const *)a, *y = *(const Read *const *)b;
  return x->unit < y->unit ? -1 : x->unit > y->unit;
}

/* Unit by unit, each in the order of its reads (the sort is stable). */
static int print_reads(Status *status) {
  guint failed = 0, timed_out = 0;
  g_ptr_array_sort(status->reads, by_unit);
  for (guint i = 0; i < status->reads->len; i++) {
    const Read *read = g_ptr_array_index(status->reads, i);
    if (read->item != &system_bus) printf("unit %u ", read->unit);
    if (read->error == NULL) {
      printf("%s: %s\n", read->item->name, read->text);
    } else if (status->timed_out &&
               g_error_matches(read->error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      printf("%s: timed out\n", read->item->name);
      timed_out++;
    } else {
      printf("%s: failed: %s\n", read->item->name, read->error->message);
      failed++;
    }
  }
  if (timed_out > 0)
    fprintf(stderr, "optics-status-async: %u of %u reads still pending after %g s\n", timed_out,
            status->reads->len, status->deadline);
  if (failed > 0)
    fprintf(stderr, "optics-status-async: %u of %u reads failed\n", failed, status->reads->len);
  return failed + timed_out > 0 ? 1 : 0;
}

int main(int argc, char **argv) {
  Status status = {0};
  status.deadline = 5;
  if (argc > 2 || (argc == 2 && ((status.deadline = g_ascii_strtod(argv[1], NULL)) <= 0 ||
                                 status.deadline > 3600))) {
    fprintf(stderr, "usage: %s [SECONDS]   (the deadline, above 0 and up to 3600, default 5)\n",
            argv[0]);
    return 2;
  }
  status.loop = g_main_loop_new(NULL, FALSE);
  status.cancellable = g_cancellable_new();
  status.reads = g_ptr_array_new_with_free_func(read_free);
  const guint deadline = g_timeout_add((guint)(status.deadline * 1000), deadline_passed, &status);

  status.pending++;
  g_bus_get(G_BUS_TYPE_SYSTEM, status.cancellable, bus_ready, &status);
  g_main_loop_run(status.loop);
  const int exit_status = print_reads(&status);

  if (!status.timed_out) g_source_remove(deadline);
  g_ptr_array_unref(status.reads);
  g_clear_object(&status.bus);
  g_object_unref(status.cancellable);
  g_main_loop_unref(status.loop);
  return exit_status;
}

// A pointer for e2e tests under a headless wlroots compositor, which has no input devices of its
// own: it adds a virtual pointer to the seat and moves and clicks it as told on stdin, one command
// a line: "move X Y" (output pixels), "press", "release", "click". It answers "ok" per command.
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "virtual-pointer-v1-client.h"

// Binds a seat and the virtual pointer manager from the registry, creates one pointer, then turns
// lines on stdin into motion and left-button requests. Both globals are filled by the registry
// listener during the first roundtrip, so main reads them only after it. A known command ends with
// a frame and a roundtrip before its reply, so the compositor has processed the requests by the
// time the caller reads "ok".
static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* iface,
                   uint32_t version) {
  (void)data;
  (void)version;
  // With several seats the first one announced is kept.
  if (strcmp(iface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

// Cut to 32 bits, so the value wraps after about 49.7 days. 2 s and 345678901 ns give 2345.
static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const unsigned width = (unsigned)atoi(argv[1]);
  const unsigned height = (unsigned)atoi(argv[2]);
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "wl-pointer: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, NULL);
  wl_display_roundtrip(display);
  if (!manager) {
    fprintf(stderr, "wl-pointer: the compositor offers no virtual pointer\n");
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  printf("ready\n");
  // Stdout to a pipe is fully buffered; without the flush the caller would wait for a reply still
  // held here.
  fflush(stdout);

  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    unsigned x = 0;
    unsigned y = 0;
    if (sscanf(line, "move %u %u", &x, &y) == 2) {
      // x and y are measured against width and height: with 1280 720, "move 640 360" means the
      // middle.
      zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (strncmp(line, "press", 5) == 0 || strncmp(line, "click", 5) == 0) {
      zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, 1);
      zwlr_virtual_pointer_v1_frame(pointer);
      // Both words share the press above; the first letter tells a click apart. The roundtrip has
      // the press processed before the release is sent.
      if (line[0] == 'c') {
        wl_display_roundtrip(display);
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, 0);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
    } else if (strncmp(line, "release", 7) == 0) {
      zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, 0);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else {
      // No request was made, so this reply takes the place of "ok" and needs no roundtrip.
      printf("unknown\n");
      fflush(stdout);
      continue;
    }
    wl_display_roundtrip(display);
    printf("ok\n");
    fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}

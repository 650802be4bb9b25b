// The sign listing for drive analysis: the same loader, settings reader and
// track lookup the drive uses, so an analysis never reads the scenario
// differently from the simulator.
#include "app/list_signs.h"

#include "app/application.h"
#include "app/config.h"
#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "platform/plat_backend.h"
#include "track/track.h"
#include "track/track_lookup.h"

// World units (0.1 m) to metres.
static const double UnitsToMetres = 0.1;

// Settings block: one "key,value" line each, in the units of the drive log.
static void write_settings(FILE* out) {
  fprintf(out, "key,value\n");
  fprintf(out, "scenario,%s\n", World.scenario_name);
  fprintf(out, "track_length_m,%.2f\n", TrackLength * UnitsToMetres);
  // The lap of a closed track includes the closing segment from the last
  // point back to the first: distances wrap by it (TrackLength on an open road).
  fprintf(out, "lap_length_m,%.2f\n", lap_length() * UnitsToMetres);
  fprintf(out, "track_closed,%i\n", TrackClosed ? 1 : 0);
  fprintf(out, "max_speed_kmh,%.1f\n", MaxSpeed * MsToKmh);  // stored in m/s, listed like Config.ini
  fprintf(out, "auto_dist_m,%.2f\n", AutoDist * UnitsToMetres);
  fprintf(out, "warn_distance_m,%.2f\n", WarnDistance * UnitsToMetres);
  fprintf(out, "view_dist_m,%.2f\n", SignViewDist * UnitsToMetres);
  fprintf(out, "lead_car,%i\n", LeadCarOn ? 1 : 0);
  for (int l = 1; l <= 10; l++) fprintf(out, "section_%i_m,%.2f\n", l, SectionStart[l] * UnitsToMetres);
}

// Sign table: every placed object whose type names a lane, in file order.
// Its place on the track comes from the track lookup at its position, as the
// drive log reports the car's place.
static void write_signs(FILE* out) {
  fprintf(out, "sign,object,type,lane,distance_m,lateral_m,view_dist_m,sichtbar\n");
  int number = 0;
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    const PlacedObject& o = World.placed_objects[j];
    if (o.type < 0 || o.type >= World.object_type_count) continue;
    const ObjectType& t = World.object_types[o.type];
    if (t.SchildSpur == 0) continue;
    TrackCursor cursor = {};
    cursor.index = o.track_index;
    locate_on_track(&cursor, o.pos[0], o.pos[1], o.pos[2]);
    number++;
    fprintf(out, "%i,%i,%s,%i,%.2f,%.2f,%.2f,%i\n", number, j, t.name, t.SchildSpur, cursor.track_dist * UnitsToMetres,
            cursor.lateral * UnitsToMetres, SignViewDist * UnitsToMetres, t.Sichtbar);
  }
}

int list_signs(FILE* out) {
  plat_set_backend(PLAT_BACKEND_HEADLESS);
  // The memory device takes any size; nothing is drawn.
  if (!init_graphics(800, 600)) return 1;
  SessionRequest request = default_session_request();
  int status = 1;
  if (load_scenario(request.ScenarioName, request.TrackNumber)) {
    read_session_settings();
    read_run_settings(TrackLength);
    release_profiles();
    write_settings(out);
    fprintf(out, "\n");
    write_signs(out);
    status = fflush(out) == 0 && !ferror(out) ? 0 : 1;
  }
  release_scenario();
  release_graphics();
  return status;
}

// The state of one car in the scene and the table of car slots.
// Units: positions and lengths in world units (0.1 m), velocities m/s, angles
// rad, masses kg, forces N, engine speed rpm. World y is up. orient is a
// row-major 3 x 3 matrix whose columns are the car's lateral (right), up and
// forward axes: world = orient x body + pos. Wheels: 0 front-left,
// 1 front-right, 2 rear-left, 3 rear-right (bit 1 rear, bit 0 right).
#pragma once
#include <cstdint>

#include "track/track_lookup.h"
#include "vehicle/ground_contact.h"
#include "vehicle/tyre_marks.h"

struct CarSpec;
struct PlatTexture;

// flags bits.
const uint32_t CarWheelContact0 = 0x1;     // wheel 0 ... 3 has ground contact: 0x1 << wheel
const uint32_t CarStartHold = 0x40000;     // start hold of the driving task
const uint32_t CarAutopilot = 0x200000;    // driven by the autopilot this frame (traction control on)

struct CarState {
  CarSpec* spec;           // the car's parameter set in the catalogue (not owned)
  int32_t body_mesh;       // mesh handle; negative: none
  int32_t wheel_mesh[4];   // mesh handles in wheel order; negative: none
  PlatTexture* shadow_tex; // shadow texture "shdw.tga", or null
  int32_t engine_sound;    // sound slot of the engine sound, -1 when none
  int32_t engine_set;      // 1: engine_sound is a four-sample set; 0: a single looping file
  int32_t skid_voice[4];   // tyre-squeal voices, -1 when none

  // Autopilot: look-ahead and speed control.
  float LookBrake;    // braking need ahead, 0 none ... 1 brake fully now
  float LookLimit;    // m/s, lowest speed needed ahead; 1000 when none
  float CruiseSpeed;  // m/s
  float SpeedCap;     // m/s, limit used by the last speed control
  float BrakeCmd;     // last brake decision of the speed control
  float ThrottleCmd;  // last throttle decision of the speed control
  float StallTimer;   // s, grows while the car makes no progress
  float Checkpoint;   // track distance at the last progress check

  int32_t slot;            // index in the car table
  TrackCursor track;       // the car's position relative to the track, refreshed after each step
  TrackCursor pilot_track; // the autopilot's own copy of the track cursor

  float cockpit_cam[6];  // the six VCAM values x scale: chase distance, chase height, 3rd, 4th, eye height, eye forward
  float scale;           // length scale of the car, 1.0
  uint32_t flags;        // bits above
  uint8_t wheel_state[4];      // 0 rolling, 1 spinning, 2 locked
  float wheel_fwd_speed[4];    // m/s, body velocity at the wheel along its forward axis
  float wheel_lat_speed[4];    // m/s, the same along its lateral axis
  float contact_vel[4][3];     // m/s, body velocity at each wheel mount, world axes
  float pos[3];                // position of the body origin
  float prev_pos[3];           // pos at the start of the last step
  float prev_orient[9];        // orient at the start of the last step
  float orient[9];
  float vel[3];                // m/s, world axes
  float ang_vel[3];            // rad/s, body axes; the third component is stored negated
  float cog[3];                // centre of gravity, body coordinates
  float mount_front[3];        // (half track, 0, axle position) of the front wheels
  float mount_rear[3];         // the same of the rear wheels
  float spring_rate;
  float anti_roll;
  float susp_len[4];           // suspension length, clamped to [spring_min, spring_max]
  float susp_raw[4];           // the same before clamping
  float susp_mean[4];          // mean of the previous and the current susp_len
  float spring_min;            // length at full droop
  float spring_max;            // length at the bump stop
  float wheel_tilt[4];         // rad, for drawing
  float mass;                  // kg
  float steer_target;          // rad, -0.8 ... 0.8, requested by the controls
  float steer;                 // rad, -0.8 ... 0.8
  float steer_wheel[2];        // rad, front-left and front-right wheel angles
  float damping;
  float grip;                  // tyre friction coefficient
  float inertia;               // kg m^2, about the up axis
  float aero_grip;             // rear grip factor reached at 200 km/h
  float wheel_load[4];         // N, smoothed normal force
  float skid[4];               // skid intensity 0 ... 1
  float grip_min;              // smallest effective friction coefficient of the four wheels
  float ground_frame[4][9];    // per wheel a frame whose column 1 is the ground normal
  float wheel_frame[4][9];     // ground_frame turned by the wheel's steering angle
  float slip_sin[4];           // signed sine of the tyre slip angle
  float force_lat[4];          // N, lateral tyre force of the last sub-step
  float force_long[4];         // N, longitudinal tyre force of the last sub-step
  float grip_use[4];           // tyre force / available friction force
  float accel_lat;             // m/s^2, mean over the last step along the lateral axis
  float accel_long;            // m/s^2, the same along the forward axis
  float front_share;           // share of the weight on the front axle
  float wheel_radius;
  float wheel_angle[4];        // rad, within (-2 pi, 2 pi)
  float wheel_spin[4];         // rad/s
  float diff_lock;             // differential locking 0 ... 1
  int16_t drive_type;          // 1 front-wheel, 2 four-wheel, other values rear-wheel drive
  float torque_curve[16];      // N m, full-throttle torque at i x rpm_step, friction compensated
  float rpm_step;              // rpm per torque_curve entry
  float gear_ratio[8];         // overall ratio of gear g at index g + 1 (g = -1 reverse, 0 neutral, 1 ... 6)
  int16_t gear;                // current gear, -1 ... gear_count
  int16_t gear_count;          // highest forward gear
  float rpm;                   // engine speed
  float throttle;              // 0 ... 1
  float brake;                 // 0 ... 1
  float slip_front;            // tyre slip parameters
  float slip_rear;
  float fade_front;            // m/s, tyre reduction values
  float fade_rear;
  float speed;                 // m/s, |vel| at the end of the step
  float rpm_limit;             // engine speed limit, full scale of the tachometer
  float idle_rpm;              // engine speed the idle governor holds: 570 for class-0 cars, else 900
  float clutch;                // engagement 0 ... 1
  float air_drag;
  float clutch_capacity;       // N m
  float engine_inertia;
  float engine_friction;
  float sound_rpm;             // rpm at which the engine sound plays at its recorded pitch
  float shift_timer;           // s, throttle lift after a gear change
  float throttle_eff;          // throttle applied in the last step
  float shift_hold;            // s, automatic gearbox hold
  uint8_t hull_contact[6];     // per hull point: touched the world in the previous step
  float radius;                // radius of the body's bounding sphere about the body origin
  float RespawnTimer;          // the car is set back onto the track when it exceeds 10
  float dust_clock[4];         // s, per-wheel dust emission clock
  float dust_next[4];          // s, per-wheel time of the next dust particle
  GroundContact contact[4];    // each wheel's ground ray result
  float contact_point[4][3];   // wheel contact points of the last step
  float box_corner[8][3];      // corners of the body box, body coordinates
  float box_min[3];            // body box minimum
  float box_max[3];            // body box maximum
  float speed_limit;           // m/s, throttle cut above it; 0: none

  // Autopilot: steering and profiles.
  float TargetLateral;   // dm, lateral offset the steering should reach
  float LateralAim;      // dm, lateral offset aimed at now
  float AimBlend;        // 0 ... 1, weight of the aim and the road against the driving line

  float hull_point[6][3];  // body points tested against the world

  float ProfileLateral;  // dm, target lateral offset from the lane profile
  float ProfileSpeed;    // m/s, target speed from the speed profile
  float HoldTimer;       // s, wait after being placed

  float chase_anchor[3];   // follow-camera anchor, world units
  SkidMark skid_mark[4];   // tyre-mark state per wheel
  float wheel_width[4];    // width value of each wheel's mesh (largest x) x scale, 1 without a mesh: half the tyre-mark width
  float engine_load;       // engine load meter 0 ... 1
  float brake_glow;        // brake-light glow 0 ... 1
};

const int32_t MaxCars = 8;

// The car slots; slot 0 is the driver's car in every session.
extern CarState Cars[MaxCars];
// Cars in use: 1, or 2 with a lead car; 0 outside a run.
extern int32_t CarCount;
// The session sets the number of its cars (0 ... MaxCars).
void set_car_count(int32_t count);

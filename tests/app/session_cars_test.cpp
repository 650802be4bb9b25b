// Choosing and creating the cars of a drive from the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "app/config.h"
#include "app/session_cars.h"
#include "cars/car_files.h"
#include "cars/car_catalogue.h"
#include "vehicle/car_state.h"
#include "common/random.h"

// Fills the catalogue with cars "c0", "c1", ... of the given classes.
static void make_catalogue(std::initializer_list<int> classes) {
  CarCatalogueCount = 0;
  for (int k : classes) {
    CarSpec& s = CarCatalogue[CarCatalogueCount];
    s = CarSpec{};
    s.Name[0] = 'c';
    s.Name[1] = char('0' + CarCatalogueCount);  // at most 10 cars here
    s.Klasse = k;
    s.GangZahl = 5;
    s.NMStep = 250.0f;
    CarCatalogueList[CarCatalogueCount] = &s;
    CarCatalogueCount++;
  }
}

static void create_quietly(int32_t driver, bool lead) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(create_session_cars(driver, lead));
  testing::internal::GetCapturedStderr();
}

TEST(SessionCars, DriverCarIsFoundWithoutRegardToCase) {
  make_catalogue({1, 1, 1});
  strcpy(CarCatalogue[2].Name, "Kzl");
  EXPECT_EQ(find_catalogue_car("kZL"), 2);
  EXPECT_EQ(find_catalogue_car("c1"), 1);
  EXPECT_EQ(find_catalogue_car("none"), 0);  // not found: the first car
  EXPECT_EQ(find_catalogue_car("Kz"), 0);
  EXPECT_EQ(find_catalogue_car("Kzl2"), 0);
}

TEST(SessionCars, OneCarCatalogueWithLeadCarGivesTwoInstancesOfOneModel) {
  WorkDir w;
  make_catalogue({1});
  reset_random_for_tests();
  create_quietly(0, true);
  ASSERT_EQ(CarCount, 2);
  EXPECT_EQ(Cars[0].spec, &CarCatalogue[0]);
  EXPECT_EQ(Cars[1].spec, &CarCatalogue[0]);
  EXPECT_EQ(Cars[0].slot, 0);
  EXPECT_EQ(Cars[1].slot, 1);
  EXPECT_EQ(draw_random(), 1425);  // a single candidate is not shuffled
  release_session_cars();
  EXPECT_EQ(CarCount, 0);
}

TEST(SessionCars, WithoutLeadCarOnlyTheDriverIsCreatedButTheShuffleStillDraws) {
  WorkDir w;
  make_catalogue({1, 1});
  reset_random_for_tests();
  create_quietly(1, false);
  ASSERT_EQ(CarCount, 1);
  EXPECT_EQ(Cars[0].spec, &CarCatalogue[1]);
  // Two candidates: draws (1, 0) swap; (0, 0), (1, 1), (1, 1) are drawn
  // again; (1, 0) swaps back. Ten draws in all.
  EXPECT_EQ(draw_random(), 22189);
}

TEST(SessionCars, LeadCarComesFromTheShuffledCandidatesOfTheDriversClass) {
  struct Case {
    std::initializer_list<int> classes;
    int32_t driver;
    int32_t lead;
  } cases[] = {
      // Candidates {0, 2}: after the redraws the order is {0, 2} again, so
      // the lead car is the driver's own model.
      {{1, 2, 1}, 0, 0},
      // Candidates {0, 2, 3}: draws (0, 2), (1, 0), (0, 1) give {3, 2, 0}.
      {{1, 2, 1, 1}, 0, 3},
      // Class 2 has only car 1.
      {{1, 2, 1, 1}, 1, 1},
  };
  for (const Case& c : cases) {
    WorkDir w;
    make_catalogue(c.classes);
    reset_random_for_tests();
    create_quietly(c.driver, true);
    ASSERT_EQ(CarCount, 2);
    EXPECT_EQ(Cars[0].spec, &CarCatalogue[c.driver]);
    EXPECT_EQ(Cars[1].spec, &CarCatalogue[c.lead]) << "driver " << c.driver;
    release_session_cars();
  }
}

TEST(SessionCars, RunSettingsGoIntoTheCarRecords) {
  WorkDir w;
  make_catalogue({1});
  create_quietly(0, false);
  MaxSpeed = 30.0f;
  LeadTargetSpeed = 16.666667f;
  LeadTargetLateral = -35.0f;
  apply_run_settings_to_cars();
  EXPECT_EQ(Cars[0].speed_limit, 30.0f);
  EXPECT_EQ(Cars[1].ProfileSpeed, 16.666667f);  // written whether or not a lead car drives
  EXPECT_EQ(Cars[1].ProfileLateral, -35.0f);
  MaxSpeed = 0.0f;
  LeadTargetLateral = 0.0f;
  release_session_cars();
}

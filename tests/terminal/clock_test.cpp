// The terminal clock that stands: stops and a too small terminal taken off the
// match's time, driven through the clock's rules with times of our own.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "terminal/terminal.h"

namespace {

int64_t at(double seconds) { return static_cast<int64_t>(seconds * 1e9 + 0.5); }

// What happens to the program, in the order the clock learns of it.
enum Happening {
    runs,          // the program runs and says so (a clock reading, a look at the keys)
    runs_held,     // the same while a continue waits, held, for its handler
    suspended,     // the suspend handler, just before the stop
    continued,     // the continue handler, the moment the program runs again
    too_small,     // the page cannot be shown
    big_again,     // it can again
    reads,         // the game reads the clock: it should give expected
};

struct Event {
    Happening what;
    double time;
    double expected;  // for reads: seconds the match ran
};

struct Story {
    const char* name;
    std::vector<Event> events;
    double tolerance;  // what a stop nobody saw coming may take beyond its length
};

static const Story stories[] = {
    // A search looks at the keys every millisecond or so; SIGSTOP comes between
    // two looks, ten seconds long. The frame read after it sees only the time run.
    {"SIGSTOP inside a search",
     {{runs, 0, 0},
      {reads, 1.0, 1.0},
      {runs, 1.1, 0},
      {runs, 1.2, 0},
      {runs, 1.3, 0},
      {continued, 11.3005, 0},
      {runs, 11.301, 0},
      {reads, 11.6, 1.6}},
     0.001},
    // Ctrl-Z while drawing: the suspend waits for the drawing's end, and the clock
    // is read at once after the stop, before anything else looked at it.
    {"a suspend at the end of a drawing",
     {{runs, 0, 0},
      {runs, 2.0, 0},
      {suspended, 2.0, 0},
      {continued, 12.0, 0},
      {runs, 12.0, 0},
      {reads, 12.0, 2.0},
      {reads, 13.0, 3.0}},
     0},
    // SIGSTOP while drawing with the continue held: the program draws on before
    // the handler counts the stop, and that must not hide it.
    {"SIGSTOP while drawing, the continue held",
     {{runs, 0, 0},
      {runs, 3.0, 0},
      {runs_held, 13.0, 0},
      {runs_held, 13.005, 0},
      {continued, 13.01, 0},
      {reads, 13.5, 3.5}},
     0.011},
    // A stop while the terminal is too small is in the standing already.
    {"a suspend while too small",
     {{runs, 0, 0},
      {reads, 4.0, 4.0},
      {too_small, 4.0, 0},
      {reads, 4.5, 4.0},
      {suspended, 5.0, 0},
      {continued, 15.0, 0},
      {reads, 15.5, 4.0},
      {big_again, 16.0, 0},
      {reads, 17.0, 5.0}},
     0},
    // Two stops before the game reads the clock: a SIGSTOP, then at once a suspend.
    {"two stops in a row",
     {{runs, 0, 0},
      {reads, 1.0, 1.0},
      {continued, 11.0, 0},
      {suspended, 11.0, 0},
      {continued, 21.0, 0},
      {reads, 22.0, 2.0}},
     0},
};

TEST(TerminalClock, StandsWhileStoppedWhereverTheStopFindsIt) {
    for (const Story& story : stories) {
        SCOPED_TRACE(story.name);
        ClockTimes t{};
        double last_reading = 0;
        for (const Event& e : story.events) {
            int64_t now = at(e.time);
            switch (e.what) {
            case runs: note_running(t, now, false); break;
            case runs_held: note_running(t, now, true); break;
            case suspended: stop_begins(t, now); break;
            case continued: stop_ends(t, now); break;
            case too_small: clock_stands(t, now); break;
            case big_again: clock_runs(t, now); break;
            case reads: {
                note_running(t, now, false);
                double reading = clock_elapsed(t, now, t.stopped_ns.load()) / 1e9;
                EXPECT_LE(reading, e.expected + 1e-9) << "at " << e.time << " s";
                EXPECT_GE(reading, e.expected - story.tolerance - 1e-9) << "at " << e.time << " s";
                EXPECT_GE(reading, last_reading) << "the clock never falls back";
                last_reading = reading;
                break;
            }
            }
        }
    }
}

}  // namespace

// Active balls: each frame a ball heads for the nearest hard sign and keeps
// out of closed pockets; failing advice it prefers down, right, left, up.
#include "engine/engine.h"
#include "navigation/navigation.h"

void steer_active_ball(Body& ball) {
    static constexpr Direction preference[4] = {dir_down, dir_right, dir_left, dir_up};
    const CellPos head = ball.segments[0];
    int free_count = 0;
    Direction choice = no_advice;
    for (Direction way : preference)
        if (probe_step(way, head.column, head.row).passable) {
            ++free_count;
            if (choice == no_advice) choice = way;
        }
    if (free_count == 0) {
        shrink_body(ball);  // closed in: the direction stays as it was
        return;
    }
    if (free_count >= 2) {
        const Direction route = hard_sign_route(arena, head.column, head.row);
        const Direction advice = dead_end_advice(arena, head.column, head.row, route);
        if (advice != no_advice) choice = advice;
        else if (route != no_advice) choice = route;
    }
    ball.direction = choice;
    advance_body(ball, probe_step(choice, head.column, head.row).next);
}

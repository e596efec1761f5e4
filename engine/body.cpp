// Bodies of worms and balls: one step per frame, turning aside at random when
// blocked, growing on hard signs, shrinking when closed in. The order of the
// writes to arena and screen is part of how the game looks, frame for frame.
#include <cstring>
#include "engine/engine.h"

// Directions are numbered clockwise, so turns are sums modulo four.
static Direction turned_left(Direction d) { return static_cast<Direction>((d + 3) % 4); }
static Direction turned_right(Direction d) { return static_cast<Direction>((d + 1) % 4); }
static Direction reversed(Direction d) { return static_cast<Direction>((d + 2) % 4); }

static ScreenCell body_word(const Body& body, uint8_t character) {
    return static_cast<ScreenCell>(settings.background_color + body.color + character);
}

void step_body(Body& body) {
    const CellPos head = body.segments[0];
    Probe probe = probe_step(body.direction, head.column, head.row);
    if (probe.passable) {
        advance_body(body, probe.next);
        return;
    }
    // The coin is drawn only when the way ahead is blocked.
    const int coin = static_cast<int>(random_real() * 2.0);
    const Direction left = turned_left(body.direction);
    const Direction right = turned_right(body.direction);
    const Direction tries[3] = {coin == 0 ? left : right, coin == 0 ? right : left, reversed(body.direction)};
    for (Direction turn : tries) {
        probe = probe_step(turn, head.column, head.row);
        if (probe.passable) {
            body.direction = turn;
            advance_body(body, probe.next);
            return;
        }
    }
    shrink_body(body);
}

void shrink_body(Body& body) {
    if (body.length <= 0) return;  // a lone head waits
    const CellPos tail = body.segments[body.length];
    arena[cell_index(tail.column, tail.row)] = cell_empty;
    draw_cell(tail.column, tail.row, settings.background_color);
    --body.length;
}

void advance_body(Body& body, CellPos target) {
    const CellPos old_head = body.segments[0];
    const bool has_behind = body.length > 0;
    const CellPos behind = has_behind ? body.segments[1] : old_head;
    CellCode& target_cell = arena[cell_index(target.column, target.row)];
    const bool eats = target_cell == cell_hard_sign;

    if (eats) --hard_sign_count;
    if (eats && body.length < max_body_length) {
        ++body.length;  // the tail stays where it is
    } else {
        const CellPos tail = body.segments[body.length];
        arena[cell_index(tail.column, tail.row)] = cell_empty;
        draw_cell(tail.column, tail.row, settings.background_color);
    }
    std::memmove(&body.segments[1], &body.segments[0], sizeof(CellPos) * body.length);
    body.segments[0] = target;
    if (body.length > 0) arena[cell_index(old_head.column, old_head.row)] = cell_body;
    target_cell = cell_head;
    draw_cell(target.column, target.row, body_word(body, char_head));
    if (body.length > 0) draw_joint(target, old_head, has_behind ? &behind : nullptr, body);
}

// The neck's double line shows the bend between the head and the segment behind.
// A lone head that has just grown has nothing behind its neck: the line then
// runs straight along the way it came.
void draw_joint(CellPos head, CellPos neck, const CellPos* behind, const Body& body) {
    const int head_column = (head.column - neck.column + arena_columns) % arena_columns;
    const int head_row = (head.row - neck.row + arena_rows) % arena_rows;
    const bool sideways = head_column == 1 || head_column == arena_columns - 1;
    const bool upright = head_column == 0 && (head_row == 1 || head_row == arena_rows - 1);
    uint8_t character = 0;
    if (!behind) {
        character = sideways ? char_horizontal : upright ? char_vertical : 0;
    } else if (sideways) {
        const int behind_row = (behind->row - neck.row + arena_rows) % arena_rows;
        const bool left = head_column == arena_columns - 1;
        if (behind_row == arena_rows - 1) character = left ? char_up_left : char_up_right;
        else if (behind_row == 0) character = char_horizontal;
        else if (behind_row == 1) character = left ? char_down_left : char_down_right;
    } else if (upright) {
        const int behind_column = (behind->column - neck.column + arena_columns) % arena_columns;
        const bool up = head_row == arena_rows - 1;
        if (behind_column == arena_columns - 1) character = up ? char_up_left : char_down_left;
        else if (behind_column == 0) character = char_vertical;
        else if (behind_column == 1) character = up ? char_up_right : char_down_right;
    }
    if (character) draw_cell(neck.column, neck.row, body_word(body, character));
}

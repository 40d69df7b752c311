#pragma once

#include "server/engine/model.h"

// What an apply of the configuration does not change comes through it: the live state that the
// new model takes over from the old one.
struct LiveState {
    QList<std::shared_ptr<StudioItem>> studios;
    QList<std::shared_ptr<PodItem>> pods;
    QList<std::shared_ptr<LineItem>> lines;
    bool empty() const { return pods.isEmpty(); }
};

// Copies `before` into the model an apply has just built:
// - a Pod on the same serial port with the same type keeps its line-status string (each port
//   marked as carried, so the answer to the query after the reopening leaves the line alone);
// - a line wired to the same ports of such Pods as before keeps its caller data and time;
// - a studio of the same name keeps its flash message and colours; where its Pod, type and
//   lines are the same and its Pod's states came through, also its next call, its rings put
//   off and, on a 30-line Pod, its own line-status string.
// Registrations are not carried: every console registers again after an apply.
void CarryLiveState(const LiveState &before, RunTimeModel &model);

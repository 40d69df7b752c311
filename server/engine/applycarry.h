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

// Copies `before` into the model an apply has just built. A call is known by where it is
// wired (serial port, Pod type and Pod port), not by its line number, which an edit such as
// the removal of another line may change:
// - a Pod on the same serial port with the same type keeps its line-status string (each port
//   marked as carried, so the answer to the query after the reopening leaves the line alone);
// - a line wired to exactly the places of an old line, on such Pods, keeps that line's caller
//   data and time, whatever its number now;
// - a studio of the same name keeps its flash message and colours; on its Pod's carried
//   states, its next call and its rings put off where they are on a studio line that is the
//   same call (same Pod port, carrying the line that came through), else none; on a 30-line
//   Pod its own line-status string, whole where its ports are unchanged.
// What moved starts afresh: no old caller on a line that now means something else.
// Registrations are not carried: every console registers again after an apply.
void CarryLiveState(const LiveState &before, RunTimeModel &model);

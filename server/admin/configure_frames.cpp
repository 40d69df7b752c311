// Drawing and editing of the three frames of the configuration editor.
#include "server/admin/configure.h"

void Configure::DBCombo1_Click(int) {}

void Configure::DBCombo5_Click(int) {}

void Configure::PodLineRefresh() {}

void Configure::AvailableLineRefresh() {}

// The screen layout's procedures that the start-up, the user profile and the screen rebuild
// invoke. Stand-ins until the column model is built: each records its call and sets what the
// real one marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"

const ControlArray<Label> &Cuebird::ColumnLabels(int k) const
{
    const ControlArray<Label> *columns[] = {
        &LineTime,        &LineName,    &LineStreetAdd, &LineCity,     &LineState, &LineZipCode,
        &LinePhoneNumber, &LineStation, &LineBand,      &LineComments, &LineUser,
    };
    return *columns[k - 1];
}

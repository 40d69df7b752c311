// The row labels of each display column, by the column's number.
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

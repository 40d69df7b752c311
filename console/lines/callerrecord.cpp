/*
 * Tells whether a record has anything to log, builds the text by which a repeated entry is
 * recognised, and empties the record in nested steps, the wider clears calling the narrower ones.
 */
#include "console/lines/callerrecord.h"

#include "common/trimblanks.h"

bool HoldsData(const QByteArray &field)
{
    const QByteArray trimmed = TrimBlanks(field);
    // The cast keeps codes above 127 positive where char is signed, so an accented first letter
    // counts as data.
    return !trimmed.isEmpty() && quint8(trimmed.at(0)) > 31;
}

bool CallerRecordData::holdsData() const
{
    for (const QByteArray *field : {&Name, &Gender, &City, &Comments, &User, &Date, &PhoneNumber,
                                    &State, &Station, &Street, &ZipCode}) {
        if (HoldsData(*field))
            return true;
    }
    return false;
}

QByteArray CallerRecordData::loggedForm() const
{
    QByteArray out;
    for (const QByteArray *field : {&Name, &Street, &City, &State, &ZipCode, &PhoneNumber,
                                    &Station, &Gender, &Comments, &User}) {
        // The length marks where each field ends: "ab", "c" gives 2:ab1:c, while "a", "bc" gives
        // 1:a2:bc.
        out += QByteArray::number(field->size());
        out += ':';
        out += *field;
    }
    return out;
}

void CallerRecordData::clearTypedFields()
{
    // Were this kept, a new call with the same data would go unlogged.
    LoggedAs.clear();
    Name.clear();
    Street.clear();
    City.clear();
    State.clear();
    ZipCode.clear();
    PhoneNumber.clear();
    setStation({});
    setGender({});
    Comments.clear();
    setUser({});
}

void CallerRecordData::clearCallerFields()
{
    clearTypedFields();
    Date.clear();
}

void CallerRecordData::clearDurations()
{
    Time_On_Hold.clear();
    Time_Placed_On_Air.clear();
    Time_On_Air.clear();
}

void CallerRecordData::clear()
{
    clearCallerFields();
    clearDurations();
}

QByteArray CallerRecordData::fixed(const QByteArray &text, int length)
{
    return text.left(length).leftJustified(length, ' ');
}

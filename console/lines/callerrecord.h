#pragma once

#include <QByteArray>

// The caller record of one row: the ten caller fields as typed on this console (the caller-data
// window stores them) and the four texts the line display keeps for the caller log. Texts are
// single-byte. Station, Gender and User are fixed fields of 10, 6 and 100 characters: an
// assignment pads them with spaces or cuts them, and a field never assigned holds code-0
// characters.
struct CallerRecordData {
    static constexpr int StationLength = 10;
    static constexpr int GenderLength = 6;
    static constexpr int UserLength = 100;

    QByteArray Name;
    QByteArray Street;
    QByteArray City;
    QByteArray State;
    QByteArray ZipCode;
    QByteArray PhoneNumber;
    QByteArray Station = QByteArray(StationLength, '\0');
    QByteArray Gender = QByteArray(GenderLength, '\0');
    QByteArray Comments;
    QByteArray User = QByteArray(UserLength, '\0');
    QByteArray Date;
    QByteArray Time_On_Hold;
    QByteArray Time_Placed_On_Air;
    QByteArray Time_On_Air;
    // The caller fields as the caller log last got them (`loggedForm`); empty when the record
    // was not logged since its caller fields were last emptied. A call is logged once: the
    // same data on the same record are not logged again.
    QByteArray LoggedAs;

    void setStation(const QByteArray &text) { Station = fixed(text, StationLength); }
    void setGender(const QByteArray &text) { Gender = fixed(text, GenderLength); }
    void setUser(const QByteArray &text) { User = fixed(text, UserLength); }

    // True when one of Name, Gender, City, Comments, User, Date, PhoneNumber, State, Station,
    // Street and ZipCode holds data; the three durations do not count.
    bool holdsData() const;

    // The ten caller fields in one text that differs whenever one of them does.
    QByteArray loggedForm() const;

    // The ten caller fields, the fixed ones filled with spaces.
    void clearTypedFields();
    // The caller fields and the date (fields 1 to 11).
    void clearCallerFields();
    // Time_On_Hold, Time_Placed_On_Air and Time_On_Air.
    void clearDurations();
    // All fourteen fields.
    void clear();

    // `text` padded with spaces or cut to `length`.
    static QByteArray fixed(const QByteArray &text, int length);
};

// A field holds data when, blanks removed, it is not empty and its first character's code is
// above 31 (so a fixed field never assigned, all code 0, is empty).
bool HoldsData(const QByteArray &field);

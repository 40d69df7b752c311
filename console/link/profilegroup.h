#pragma once

#include <QByteArray>

// `ExtractMessageGroup`: the preferred studio group of a stored profile (`ProfileTail`: 43 flag
// characters, then fields each ended by the character 3; the third field is the group). -1 when
// the profile has no first character 3 or its third field is empty; 0 when the profile ends
// before its third field is closed; otherwise the number the field starts with (blanks skipped,
// 0 without digits), rounded to a 16-bit integer. A number that does not fit is traced as
// "TextWrit_ExtractMessageGroup Error - ..." and gives 0.
int ExtractMessageGroup(const QByteArray &profileTail);

// Only a group that can stand in a packet's GroupNo byte and names a studio (1 to 255) may be
// acted on; the login traces any other preferred group and keeps its own.
bool IsProfileGroup(int group);

#pragma once
// The password store: Oracle passwords kept in MONITOR.INI, one scrambled entry per
// database instance and user, in section "BAZA_" + instance under the user's name.
// The scrambling only keeps a password from being read at a glance: a reversible
// combination of the password with a fixed mask, fixed offsets and a key made from the
// user and instance names. A stored password is upper-cased and cut to 15 characters.
//
// The key needs a non-empty instance name and a user name of at least two characters;
// for other names nothing is scrambled: kriptiraj and deKriptiraj give "", a password
// is not saved (the entry stays as it was) and none is found. A stored value longer
// than 15 characters was not written by the store and gives no password.
//
// Scrambled characters may be control characters, line breaks or lone UTF-16 units,
// which an ini line cannot hold: entries are written with the ini file's escape for
// raw values and read back through it.
#include <QString>

class TKript {
public:
    TKript() = delete;

    static QString kriptiraj(const QString& instanca, const QString& kljuc, const QString& niz);
    static QString deKriptiraj(const QString& instanca, const QString& kljuc, const QString& niz);

    // The saved password of a user on an instance; "" when none is saved.
    static QString vzemiGeslo(const QString& instanca, const QString& upor);
    // Saves one password: "*" leaves the entry as it is, "" clears it. The entry's key
    // is `upor`, or `uporTren` when `upor` is empty, or "*****" when both are. False
    // when the file could not be written.
    static bool shraniGeslo(const QString& instanca, const QString& upor, const QString& uporTren,
                            const QString& geslo);
    // Saves the passwords of VLMR, ZAQI_UTIL and KORNAB ("*" leaves one as it is). False
    // when the file could not be written.
    static bool shraniGesla(const QString& instanca, const QString& sVlmr, const QString& sZaqiUtil,
                            const QString& sKornab);

    static constexpr int kLength = 15;  // characters of a stored password

private:
    enum class Mode { C, D };
    static QString scramble(const QString& instanca, const QString& kljuc, const QString& niz, Mode mode);
};

#include "shell/ikript.h"

#include "platform/inifile.h"
#include "shell/settings.h"

namespace {

// Key material. Every stored entry depends on these values: never change them.
constexpr char16_t kMask[TKript::kLength + 1] = u"#K!Q%M&Z?D@T*B$";
constexpr int kOffsets[TKript::kLength] = {3, -2, 5, -4, 1, -6, 2, 7, -3, 4, -1, 6, -5, 2, -7};

// Upper case for the letters a to z only.
QString upperAscii(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return s;
}

QString section(const QString& instanca) { return QStringLiteral("BAZA_") + instanca; }

platform::IniFile settingsFile() { return platform::IniFile(QString::fromLatin1(shell::kMonitorIni)); }

}  // namespace

QString TKript::scramble(const QString& instanca, const QString& kljuc, const QString& niz, Mode mode)
{
    // The key is the user's characters from the last to the first, each followed by a
    // character of the instance, repeated to the key's length: it needs an instance
    // and a user of two characters or more.
    if (instanca.isEmpty() || kljuc.size() < 2)
        return QString();
    QString seed;
    for (qsizetype i = kljuc.size(); i >= 1; --i) {
        seed += kljuc[i - 1];
        seed += instanca[i % instanca.size()];
    }
    const QString key = upperAscii(seed.repeated(5).left(kLength));

    QString text = niz;
    if (mode == Mode::C && !text.isEmpty())
        text = upperAscii((text + QString(kLength, u' ')).left(kLength));
    if (text.size() > kLength)
        return QString();  // not a value this store wrote

    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 k = key[i].unicode() ^ quint16(kMask[i]);
        const int o = kOffsets[(i + 1) % kLength];
        const quint16 t = text[i].unicode();
        const quint16 r = mode == Mode::C ? quint16(quint16(t + o) ^ k) : quint16((t ^ k) - o);
        result += QChar(r);
    }
    if (mode == Mode::D) {
        qsizetype end = result.size();
        while (end > 0 && result[end - 1].unicode() <= u' ')
            --end;
        result.truncate(end);
    }
    return result;
}

QString TKript::kriptiraj(const QString& instanca, const QString& kljuc, const QString& niz)
{
    return scramble(instanca, kljuc, niz, Mode::C);
}

QString TKript::deKriptiraj(const QString& instanca, const QString& kljuc, const QString& niz)
{
    return scramble(instanca, kljuc, niz, Mode::D);
}

QString TKript::vzemiGeslo(const QString& instanca, const QString& upor)
{
    const QString stored = settingsFile().readRawString(section(instanca), upor, QString());
    if (stored.isEmpty())
        return QString();
    return deKriptiraj(instanca, upor, stored);
}

bool TKript::shraniGeslo(const QString& instanca, const QString& upor, const QString& uporTren,
                         const QString& geslo)
{
    if (geslo == QLatin1String("*"))
        return true;
    QString value;
    if (!geslo.isEmpty()) {
        value = kriptiraj(instanca, upor.toUpper(), geslo);
        if (value.isEmpty())
            return true;  // the names give no key: nothing is to be saved
    }
    QString key = upor;
    if (key.isEmpty())
        key = uporTren.isEmpty() ? QStringLiteral("*****") : uporTren;
    return settingsFile().writeRawString(section(instanca.toUpper()), key, value);
}

bool TKript::shraniGesla(const QString& instanca, const QString& sVlmr, const QString& sZaqiUtil,
                         const QString& sKornab)
{
    const QString instance = instanca.toUpper();
    bool ok = shraniGeslo(instance, QStringLiteral("VLMR"), QString(), sVlmr);
    ok = shraniGeslo(instance, QStringLiteral("ZAQI_UTIL"), QString(), sZaqiUtil) && ok;
    return shraniGeslo(instance, QStringLiteral("KORNAB"), QString(), sKornab) && ok;
}

#include "shell/sistemskiparametrilogic.h"

#include "oracle/common/datetime.h"
#include "oracle/common/error.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"

#include <QDate>

namespace sispar {

const shell::Statements statements = {
    {"quSisPar",
     {"select rowid,xxx.* from zaqi_util.sistemski_parametri xxx",
      "where  param_partner=:partner and param_ime like :vred"},
     {{"partner"}, {"vred"}}},
    {"quPreveri",
     {"select * from zaqi_util.sistemski_parametri ", "where  param_partner=:partner and param_ime=:ime"},
     {{"partner"}, {"ime"}}},
    {"quUpdate",
     {"update zaqi_util.sistemski_parametri", "set param_tip=:param_tip,", "      param_nabor=:param_nabor,",
      "      param_vnos_vrednosti=:param_vnos_vrednosti", "where  param_partner=:partner and param_ime=:ime"},
     {{"param_tip"}, {"param_nabor"}, {"param_vnos_vrednosti"}, {"partner"}, {"ime"}}},
    {"quInsert",
     {"insert into zaqi_util.sistemski_parametri",
      "   (param_partner,param_ime,param_tip ,  param_nabor,  param_vnos_vrednosti)", "values",
      "( :partner,:param_ime,:param_tip ,:param_nabor, :param_vnos_vrednosti)"},
     {{"partner"}, {"param_ime"}, {"param_tip"}, {"param_nabor"}, {"param_vnos_vrednosti"}}},
};

Inputs inputsOf(const QString& definition)
{
    Inputs in;
    for (int n = 0; n < 3; ++n)
        in.value[n] = definition.contains(QChar(u'1' + n));
    in.memo = definition.contains(u'M');
    return in;
}

namespace {

bool isWholeNumber(const QString& v)
{
    int i = 0;
    if (v.startsWith(u'+') || v.startsWith(u'-'))
        i = 1;
    if (i == v.size())
        return false;
    for (; i < v.size(); ++i)
        if (v[i] < u'0' || v[i] > u'9')
            return false;
    return true;
}

bool isDate(const QString& v, const QString& dateFormat)
{
    const QDate now = QDate::currentDate();
    const ora::DateTime today = ora::DateTime::fromParts(now.year(), now.month(), now.day());
    try {
        return ora::toDate(v, dateFormat, today).isValid();
    } catch (const ora::OracleError&) {
        return false;
    }
}

}  // namespace

QStringList valueCheck(const QString& value, const QString& type, const QString& allowed,
                       const QString& dateFormat)
{
    QStringList messages;
    if (value.isEmpty())
        return messages;
    const bool typeOk = type == QLatin1String("N")   ? isWholeNumber(value)
                        : type == QLatin1String("D") ? isDate(value, dateFormat)
                                                     : true;
    if (!typeOk)
        messages << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'   ni tipa ") + type + u'!';
    if (!allowed.isEmpty() && !(u',' + allowed + u',').contains(u',' + value + u','))
        messages << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'  ni v definiranih vrednostih!");
    return messages;
}

QStringList rowCheck(const QString& definition, const QString& type, const QString& allowed,
                     const QString values[3], const QString& dateFormat)
{
    const Inputs in = inputsOf(definition);
    for (int n = 0; n < 3; ++n) {
        if (!in.value[n])
            continue;
        const QStringList messages = valueCheck(values[n], type, allowed, dateFormat);
        if (!messages.isEmpty())
            return messages;
    }
    return {};
}

// --- The copy of the templates --------------------------------------------------------------

TemplateCopy::TemplateCopy(OracleSession* session)
    : preveri_(shell::newStatement<OracleDataSet>(shell::statementDef(statements, "quPreveri"), session)),
      insert_(shell::newStatement<OracleQuery>(shell::statementDef(statements, "quInsert"), session)),
      update_(shell::newStatement<OracleQuery>(shell::statementDef(statements, "quUpdate"), session))
{
    quPreveri = preveri_.get();
    quInsert = insert_.get();
    quUpdate = update_.get();
}

TemplateCopy::~TemplateCopy() = default;

TemplateCopy::Count TemplateCopy::copy(const QString& partner, OracleDataSet& templates)
{
    static const char* const definition[] = {"PARAM_TIP", "PARAM_NABOR", "PARAM_VNOS_VREDNOSTI"};
    static const char* const binds[] = {"param_tip", "param_nabor", "param_vnos_vrednosti"};
    quPreveri->setVariable(QStringLiteral("partner"), partner);
    quInsert->setVariable(QStringLiteral("partner"), partner);
    quUpdate->setVariable(QStringLiteral("partner"), partner);

    Count count;
    for (templates.first(); !templates.eof(); templates.next()) {
        const QString name = templates.fieldByName(QStringLiteral("PARAM_IME")).asString();
        QString wanted[3];
        for (int i = 0; i < 3; ++i)
            wanted[i] = templates.fieldByName(QLatin1String(definition[i])).asString();

        quPreveri->close();
        quPreveri->setVariable(QStringLiteral("ime"), name);
        quPreveri->open();
        if (quPreveri->isEmpty()) {
            quInsert->setVariable(QStringLiteral("param_ime"), name);
            for (int i = 0; i < 3; ++i)
                quInsert->setVariable(QLatin1String(binds[i]), wanted[i]);
            quInsert->execute();
            ++count.inserted;
        } else {
            bool same = true;
            for (int i = 0; i < 3; ++i)
                same = same && quPreveri->fieldByName(QLatin1String(definition[i])).asString() == wanted[i];
            if (!same) {
                quUpdate->setVariable(QStringLiteral("ime"), name);
                for (int i = 0; i < 3; ++i)
                    quUpdate->setVariable(QLatin1String(binds[i]), wanted[i]);
                quUpdate->execute();
                ++count.updated;
            }
        }
        quPreveri->close();
    }
    return count;
}

}  // namespace sispar

#include "shell/startup.h"

#include "platform/textfile.h"
#include "shell/batch.h"
#include "shell/batchcommands.h"
#include "shell/ikript.h"

namespace shell {

namespace {

const char* const presetPasswords[] = {"BRANK47", "PLOVE81", "SOLT1987", "KUMO1964", "PERONVAST52"};

bool fromCommandFile(const MainState& state) { return state.runParamType.startsWith(u'@'); }

}  // namespace

bool isPasswordCode(const QString& value)
{
    return !value.isEmpty() && QLatin1String(kPasswordCodes).contains(value);
}

QString presetPassword(const QString& code)
{
    if (code.size() == 1 && code[0] >= u'1' && code[0] <= u'5')
        return QString::fromLatin1(presetPasswords[code[0].unicode() - u'1']);
    return QString();
}

void takeRunParameters(MainState& state, const QStringList& arguments)
{
    state.declRunParam = !arguments.isEmpty();
    state.runParamType = arguments.value(0);
    state.runParamValue1 = arguments.value(1);
    state.runParamValue2 = arguments.value(2);
    state.runParamValue3 = arguments.value(3);
}

int passwordArgument(const QStringList& arguments)
{
    static const QStringList ownKeywords = {QStringLiteral("LANGUAGE"), QStringLiteral("OWNER"),
                                            QStringLiteral("LARGERB"), QStringLiteral("RESTRICTEDLOGIN"),
                                            QStringLiteral("LASTVERSIONCHECK"), QStringLiteral("IMPORT")};
    const QString first = arguments.value(0).toUpper();
    const int at = first.startsWith(u'@') || first == QLatin1String("CONNECT") ? 2
                   : ownKeywords.contains(first) || hasBatchCommand(first) ? -1
                                                                             : 1;
    return at >= 0 && at < arguments.size() ? at : -1;
}

QString commandFileName(const MainState& state)
{
    return fromCommandFile(state) ? state.runParamType.mid(1) : QString();
}

std::optional<QStringList> commandLines(const MainState& state, bool connectForm)
{
    if (!state.declRunParam)
        return QStringList();
    // A stray byte of another code page in one line leaves the others as written.
    if (fromCommandFile(state))
        return platform::readTextLinesEachDecoded(commandFileName(state));
    QString line = state.runParamType + u' ' + state.runParamValue1 + u' ' + state.runParamValue2 + u' ' +
                   state.runParamValue3;
    if (connectForm && isPasswordCode(state.runParamValue1))
        line = QStringLiteral("CONNECT ") + line;
    return QStringList{line};
}

void takePasswordCode(MainState& state, const QString& value, bool firstConnect)
{
    state.p_ScriptAudit = false;
    QString code = value;
    if (!value.isEmpty() && value.size() <= 2 && value.startsWith(u'A')) {
        state.p_ScriptAudit = true;
        code = value.mid(1);
    }
    if (isPasswordCode(code)) {
        state.connPassword = TKript::vzemiGeslo(state.connServer, state.connUser);
        if (!state.connPassword.trimmed().isEmpty())
            return;
        if (const QString preset = presetPassword(code); !preset.isEmpty()) {
            state.connPassword = preset;
            state.connPasswordUtil = preset;
        } else if (code == QLatin1String("Y")) {
            state.connPassword = state.connPasswordUtil;
        }
    } else if (!code.isEmpty() && firstConnect) {
        state.connPassword = code;
        state.connPasswordUtil = code;
    }
}

void takeStartupLines(MainState& state, const QStringList& lines)
{
    state.pAutoG = false;
    bool connectTaken = false;
    for (const QString& line : lines) {
        CommandLine c = splitCommand(line);
        if (c.keyword == QLatin1String("LANGUAGE")) {
            state.currLanguage = c.p1;
        } else if (c.keyword == QLatin1String("CONNECT") && !connectTaken) {
            connectTaken = true;
            if (fromCommandFile(state)) {
                for (auto [param, argument] : {std::pair{&c.p1, &state.runParamValue1},
                                               std::pair{&c.p2, &state.runParamValue2},
                                               std::pair{&c.p3, &state.runParamValue3}}) {
                    if (param->isEmpty() && !argument->isEmpty())
                        *param = *argument;
                }
            }
            if (!c.p1.isEmpty())
                state.connUser = c.p1.toUpper();
            if (!c.p3.isEmpty())
                state.connServer = c.p3;
            state.pAutoG = true;
            takePasswordCode(state, c.p2, true);
        }
    }
}

bool asksForHostedRun(const MainState& state)
{
    return state.runParamType.left(4).toUpper() == QLatin1String("@MU_");
}

}  // namespace shell

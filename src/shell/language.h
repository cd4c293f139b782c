#pragma once
// A window's texts in both languages. The English texts of the components stand in the
// window's .ui file; the Slovenian ones in one table per window, applied when the
// language is "SLO" (currLanguage, MainState::slovenian()). The message texts of a
// window (its fields whose names begin with niz) stand in a second table with both
// languages. The window's private applyLanguage() applies both:
//
//   const shell::SlovenianText slovenianTexts[] = {
//       {"", "SQL Poizvedbe"},                    // "" (or the window's own name): its caption
//       {"laTime", "Čas:"},                       // a component's caption
//       {"spBack", nullptr, "Prejšnji ukaz"},     // its hint only
//   };
//   const shell::MessageText<TfmWorkSheet> messageTexts[] = {
//       {&TfmWorkSheet::nizComCur, "Commit current transaction", "Shrani trenutno transakcijo?"},
//   };
//   shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
//
// The captions several windows share stand once, in shell::shared (the main window's
// nizSave, nizExit, ... in Slovenian), and a window's table names them:
//
//       {"btExit", shell::shared::exit},
//
// A caption goes to the component's text (labels, buttons, check boxes, actions) or
// title (menus, group boxes); the caption of a page of a tab widget is its tab's text.
// A hint goes to the component's tool tip. Names the window lacks are a fault of the
// table (it aborts with the name).
#include <QObject>
#include <QString>
#include <span>
#include <type_traits>

namespace shell {

namespace shared {
inline constexpr const char* save = "&Shrani";
inline constexpr const char* exit = "&Izhod";
inline constexpr const char* commit = "POTRDI";
inline constexpr const char* rollback = "NAZAJ";
inline constexpr const char* refresh = "&Osveži";
}  // namespace shared

struct SlovenianText {
    const char* name;              // the component; "" for the window itself
    const char* caption;           // nullptr: the caption stays
    const char* hint = nullptr;    // nullptr: the hint stays
};

template <class Form>
struct MessageText {
    QString Form::*field;
    const char* english;
    const char* slovenian;
};

// The Slovenian captions and hints of the table.
void applySlovenian(QObject* form, std::span<const SlovenianText> texts);

template <class Form>
void applyLanguage(Form* form, bool slovenian, std::span<const SlovenianText> texts,
                   std::type_identity_t<std::span<const MessageText<Form>>> messages = {})
{
    for (const MessageText<Form>& m : messages)
        form->*m.field = QString::fromUtf8(slovenian ? m.slovenian : m.english);
    if (slovenian)
        applySlovenian(form, texts);
}

}  // namespace shell

/*
 * Matches the user's preferred languages against the embedded translation files and routes the
 * program's texts through Qt's translator for the one chosen.
 */
#include "platform/qt/language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstdlib>
#include <vector>

#include "platform/language.h"

namespace platform::qt {

namespace {
// The context of every message in translations/*.ts.
constexpr const char* kContext = "seesaw-troupe";
}  // namespace

std::string UseUserLanguage() {
  std::vector<std::string> offered;
  for (const EmbeddedFile& file : TranslationFiles()) offered.emplace_back(file.key);
  std::string language =
      ChooseLanguage(PreferredLanguages([](const char* name) { return std::getenv(name); }), offered);
  // Clears an earlier translator function first, so none stays in use when no file matches or
  // loading fails.
  UseTranslator({});
  for (const EmbeddedFile& file : TranslationFiles()) {
    if (file.key != language) continue;
    // The application owns it; the file's bytes are the program's own.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(file.data, static_cast<int>(file.size)) &&
        QCoreApplication::installTranslator(translator)) {
      UseTranslator([](std::string_view source) {
        // The copy supplies the final NUL that translate needs and a string_view may lack.
        return QCoreApplication::translate(kContext, std::string(source).c_str()).toStdString();
      });
    }
  }
  return language;
}

}  // namespace platform::qt

#pragma once
// Two small languages for the tests of the pages that show the alarm panel's names, phrases and
// voice phrases: "English" (ASCII) and "Baltic" (Windows-1257, charset 186), with the phrases
// those pages use written out and "E<n>" / "B<n>" elsewhere.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <string>

#include "lang/language.h"

namespace krd5::app::testing {

inline QByteArray NamesLanguage(const char* name, int charset, const char* prefix,
                                const std::map<int, QByteArray>& texts) {
    QByteArray out;
    out += QByteArray("%") + name + "\t" + QByteArray::number(charset) + "\t0\r\n";
    out += "=Form1\tKRD5 Loader\r\n";
    for (int n = 1; n <= kProgramPhraseCount; ++n) {
        const auto it = texts.find(n);
        out += "$" + (it != texts.end() ? it->second : QByteArray(prefix) + QByteArray::number(n)) +
               "\r\n";
    }
    return out;
}

inline QByteArray EnglishAndBaltic() {
    return NamesLanguage("English", 0, "E",
                         {{1, "Alarm in zone"},
                          {19, "Zone"},
                          {20, "User"},
                          {21, "Module"},
                          {22, "Partition"},
                          {155, "PGM"},
                          {151, "(empty)"},
                          {152, "None"},
                          {157, "Names of users"},
                          {168, "Names of modules"},
                          {169, "Names of zones"}}) +
           NamesLanguage("Baltic", 186, "B",
                         {{1, "Aliarmas zonoje"},
                          {19, "\xDEona"},  // "Žona" in Windows-1257
                          {20, "Vartotojas"},
                          {21, "Modulis"},
                          {22, "Sritis"},
                          {155, "PGM"},
                          {151, "(tu\xF0\xE8ia)"},  // "(tuščia)"
                          {152, "N\xEBra"},         // "Nėra"
                          {157, "Vartotoj\xF8 vardai"}});
}

// Loads both languages into the program's table and makes one current.
inline void LoadNamesLanguages(const char* current = "English") {
    Languages().Clear();
    const QByteArray bytes = EnglishAndBaltic();
    ReadLanguageFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     Languages().kalbos);
    Languages().SelectLanguage(current);
}

inline void WriteTextFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace krd5::app::testing

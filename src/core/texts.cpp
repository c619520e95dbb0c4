#include "core/texts.h"

namespace ks {
namespace {

constexpr NativeTexts kTurkish{
    "Korvena Reza",
    "Korvena Reza Zavivedi",
    "Kurulum ekranı için Microsoft Edge WebView2 gerekiyor; bu bilgisayarda bulunamadı.\n\n"
    "Microsoft'un indirme sayfası açılsın mı? Kurduktan sonra bu dosyayı yeniden çalıştırın.",
    "Kurulum klasörünü seçin",
    "Bu klasöre yazılamıyor (yönetici izni gerektiriyor olabilir). Başka bir klasör seçin.",
};

constexpr NativeTexts kEnglish{
    "Korvena Dazed",
    "Korvena Dazed Setup",
    "Setup needs Microsoft Edge WebView2, which was not found on this computer.\n\n"
    "Open Microsoft's download page? After installing it, run this file again.",
    "Choose the install folder",
    "Can't write to this folder (it may need administrator rights). Choose another folder.",
};

}  // namespace

std::string_view language_code(Language language) { return language == Language::turkish ? "tr" : "en"; }

const NativeTexts& texts(Language language) { return language == Language::turkish ? kTurkish : kEnglish; }

}  // namespace ks

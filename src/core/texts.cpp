#include "core/texts.h"

namespace ks {
namespace {

constexpr NativeTexts kTurkish{
    "Korvena Reza",
    "Kurulum ekranı için Microsoft Edge WebView2 gerekiyor; bu bilgisayarda bulunamadı.\n\n"
    "Microsoft'un indirme sayfası açılsın mı? Kurduktan sonra bu dosyayı yeniden çalıştırın.",
    "Kurulum klasörünü seçin",
    "Bu klasöre yazılamıyor (yönetici izni gerektiriyor olabilir). Başka bir klasör seçin.",
};

constexpr NativeTexts kEnglish{
    "Korvena Dazed",
    "Setup needs Microsoft Edge WebView2, which was not found on this computer.\n\n"
    "Open Microsoft's download page? After installing it, run this file again.",
    "Choose the install folder",
    "Can't write to this folder (it may need administrator rights). Choose another folder.",
};

}  // namespace

std::string_view language_code(Language language) { return language == Language::turkish ? "tr" : "en"; }

const NativeTexts& texts(Language language) { return language == Language::turkish ? kTurkish : kEnglish; }

std::string setup_title(Language language, std::string_view product_name) {
  return std::string(product_name) + (language == Language::turkish ? " Zavivedi" : " Setup");
}

}  // namespace ks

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

std::string known_folder_missing(std::string_view folder, std::string_view error) {
  return "Windows klasörü bulunamadı: " + std::string(folder) + ": " + std::string(error);
}
std::string install_dir_is_shell_folder(std::string_view dir) {
  return "Windows'un kendi klasörüne kurulamaz: " + std::string(dir) + ". Uygulama için ayrı bir klasör seçin.";
}
std::string install_dir_too_long(std::string_view dir) {
  return "Kurulum klasörünün yolu çok uzun: " + std::string(dir) + ". Daha kısa bir yol seçin.";
}
std::string foreign_uninstaller(std::string_view path) {
  return std::string(path) + " başka bir uygulamaya ait; bu klasöre kurulamaz.";
}
std::string data_link_left(std::string_view path) {
  return std::string(path) + " veri klasörünün dışını gösteren bir bağlantı; silinmedi.";
}

}  // namespace ks

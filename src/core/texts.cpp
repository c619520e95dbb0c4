#include "core/texts.h"

#include <initializer_list>

namespace ks {
namespace {

constexpr NativeTexts kTurkish{
    "Korvena Reza",
    "Kurulum ekranı için Microsoft Edge WebView2 gerekiyor; bu bilgisayarda bulunamadı.\n\n"
    "Microsoft'un indirme sayfası açılsın mı? Kurduktan sonra bu dosyayı yeniden çalıştırın.",
    "Kurulum klasörünü seçin",
    "Bu klasöre yazılamıyor (yönetici izni gerektiriyor olabilir). Başka bir klasör seçin.",
    "Kurulum ekranı beklenmedik biçimde kapandı.\n\n"
    "Süren bir işlem varsa önce tamamlanır; kurulum ardından kapanır. Gerekirse bu dosyayı yeniden çalıştırın.",
    "kurulum penceresi açılamadı: ",
};

constexpr NativeTexts kEnglish{
    "Korvena Dazed",
    "Setup needs Microsoft Edge WebView2, which was not found on this computer.\n\n"
    "Open Microsoft's download page? After installing it, run this file again.",
    "Choose the install folder",
    "Can't write to this folder (it may need administrator rights). Choose another folder.",
    "The setup window stopped unexpectedly.\n\n"
    "Any work in progress is finished first; setup then closes. If needed, run this file again.",
    "the setup window could not be opened: ",
};

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

constexpr ByLanguage<const NativeTexts*> kNativeTexts{&kTurkish, &kEnglish};

}  // namespace

const NativeTexts& texts(Language language) { return *kNativeTexts[index_of(language)]; }

namespace {

// A message box expands tabs, so the descriptions line up in its font.
constexpr std::string_view kHelpTurkish =
    "Seçenekler:\n"
    "/S\tsessiz: pencere açılmaz; sonucu çıkış kodu bildirir\n"
    "/D=KLASÖR\tkurulum klasörü; satırın geri kalanıdır, bu yüzden en sona yazılır\n"
    "/INSTDIR=KLASÖR\tkurulum klasörü, tek bir bağımsız değişken olarak\n"
    "/NS\tkısayol oluşturulmaz, değiştirilmez, silinmez\n"
    "/P\tyalnızca küçük bir ilerleme penceresi; hemen kurar\n"
    "/UPDATE\tuygulamanın başlattığı güncelleme: açık uygulama sorulmadan kapatılır\n"
    "/R\tkurulumdan sonra uygulamayı başlatır\n"
    "/ARGS ...\tardından gelen her şey /R ile başlatılan uygulamaya verilir\n"
    "/UNINSTALL\tkaldırır (/S ile sessizce)\n"
    "/LOG\tgeçici klasöre bir günlük dosyası yazar\n"
    "/LOG=DOSYA\tgünlüğü bu dosyaya yazar (varsa sonuna ekler); /D= seçeneğinden önce gelir\n"
    "/? veya /HELP\tbu yardım\n\n"
    "Çıkış kodları:\n"
    "0\tiş tamamlandı\n"
    "1\tbaşarısız oldu ya da reddedildi; başka bir kurulum 120 saniyeden uzun sürdü; günlük dosyası oluşturulamadı\n"
    "2\tkurulum dosyası bozuk\n"
    "3\tMicrosoft Edge WebView2 bulunamadı\n"
    "101\tpencere açılamadı";

constexpr std::string_view kHelpEnglish =
    "Switches:\n"
    "/S\tsilent: no window; the exit status tells the outcome\n"
    "/D=FOLDER\tinstall folder; the rest of the line, so it comes last\n"
    "/INSTDIR=FOLDER\tinstall folder, as one argument\n"
    "/NS\tno shortcut is created, changed or removed\n"
    "/P\tonly a small progress window; installs at once\n"
    "/UPDATE\tan update started by the application: it is closed without asking\n"
    "/R\tstart the application when the install has finished\n"
    "/ARGS ...\teverything after it goes to the application started by /R\n"
    "/UNINSTALL\tuninstall (silently with /S)\n"
    "/LOG\twrite a log file into the temporary folder\n"
    "/LOG=FILE\twrite the log into this file (appended to when it exists); comes before /D=\n"
    "/? or /HELP\tthis help\n\n"
    "Exit statuses:\n"
    "0\tthe job is done\n"
    "1\tfailed or refused; another setup held on for longer than 120 seconds; the log could not be created\n"
    "2\tthe setup file is damaged\n"
    "3\tMicrosoft Edge WebView2 is missing\n"
    "101\tthe window could not be opened";

constexpr ByLanguage<std::string_view> kHelp{kHelpTurkish, kHelpEnglish};
// What follows the product's name in the window's title.
constexpr ByLanguage<std::string_view> kTitleSuffix{" Zavivedi", " Setup"};

}  // namespace

std::string_view help_text(Language language) { return kHelp[index_of(language)]; }

std::string setup_title(Language language, std::string_view product_name) {
  return concat({product_name, kTitleSuffix[index_of(language)]});
}

}  // namespace ks

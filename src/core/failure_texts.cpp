// The user's words for each kind of failure, one table per language in the
// order of `Language`. "{subject}" is the failure's subject, "{error}" the
// system's cause, "{found}" and "{expected}" sizes in bytes.
#include "core/failure.h"

#include <array>

namespace ks {
namespace {

// Pointers, not views: half the bytes per entry in the image.
using Table = std::array<const char*, kActionCount>;

// The position of an entry is the value of its `Action`, so a new action needs its text at the
// same place in both tables. With a text too many the build stops, but with one too few it passes
// and the last entry is a null pointer. A forgotten comma does just that: the compiler joins the
// two neighbouring literals, and each later action shows the words of the one after it. The long
// texts for job_forbids_leaving, installed_file_changed and service_account use this joining on
// purpose: several literals, one comma at the end.
constexpr Table kTurkish{
    "{subject} oluşturulamadı ({error}).",
    "{subject} yazılamadı ({error}).",
    "{subject} yazılamadı ({error}). Uygulama açıksa kapatıp tekrar deneyin.",
    "{subject} silinemedi ({error}).",
    "Veriler silinemedi ({subject}): {error}",
    "Kısayol oluşturulamadı ({subject}): {error}",
    "Kayıt defterine yazılamadı ({error}).",
    "Windows klasörü bulunamadı: {subject}: {error}",
    "{subject}: {error}",
    "Kurulum dosyası bozuk ya da eksik indirilmiş. Lütfen siteden yeniden indirin.",
    "Kurulum dosyası okunamadı ({error}). Bilgisayara kopyalayıp oradan çalıştırın.",
    "Uygulama kapatılamadı.",
    "{subject} başka bir program tarafından açık tutuluyor; okunamadı ({error}). Biraz sonra tekrar deneyin.",
    "Uygulama kapatılmadı: kurulum, uygulamayla birlikte kapanacak biçimde başlatıldı. "
    "Uygulamayı kapatıp kurulumu yeniden çalıştırın.",
    "Kurulum klasörü belirtilmemiş.",
    "Kurulum klasörü tam bir yol değil: {subject}",
    "Kurulum klasörünün yolu çok uzun: {subject}. Daha kısa bir yol seçin.",
    "Windows'un kendi klasörüne kurulamaz: {subject}. Uygulama için ayrı bir klasör seçin.",
    "{subject} başka bir uygulamaya ait; bu klasöre kurulamaz.",
    "{error}",
    "{subject} yerleştirildikten sonra okunamadı ({error}). Bir güvenlik programı dosyayı karantinaya almış olabilir.",
    "{subject} yerleştirildikten sonra okunamadı (boyutu {found} bayt, olması gereken {expected} bayt). "
    "Bir güvenlik programı dosyayı karantinaya almış olabilir.",
    "Uygulama açılamadı (bozuk veri): {subject}",
    "{subject}: {error}",
    "Görev beklenmedik biçimde sona erdi: {subject}",
    "Görev beklenmedik biçimde sona erdi: bilinmeyen hata",
    "Demo: {subject} yazılamadı ({error}).",
    "Kurulum dosyası bozuk: {subject}",
    "{subject} veri klasörünün dışını gösteren bir bağlantı; silinmedi.",
    "Kaldırıcı hazırlanamadı: {error}",
    "Kaldırıcı başlatılamadı: {error}",
    "{error}",
    "{error}",
    "Microsoft Edge WebView2 çalışma ortamının klasörü kayıtlı değil",
    "{subject} yüklenemedi ({error})",
    "{subject} bir WebView2 çalışma ortamı değil ({error})",
    "WebView2 ortamı oluşturulamadı: {error}",
    "WebView2 görünümü oluşturulamadı: {error}",
    "WebView2 sayfası bağlanamadı: {error}",
    "WebView2 köprü betiği eklenemedi: {error}",
    "WebView2 sayfası açılamadı: {error}",
    "WebView2 tarayıcı süreci sona erdi",
    "WebView2 sayfasının süreci sona erdi",
    "WebView2 sayfası yüklenemedi (hata durumu {subject})",
    "WebView2 sayfası {subject} saniye içinde hazır olmadı",
    "WebView2 sayfasına ileti gönderilemedi: {error}",
    "Günlük dosyası oluşturulamadı: {subject} ({error}). Kurulum günlüksüz devam ediyor.",
    "Bu kurulum, kendisini çalıştıran kullanıcı için kurar, günceller ve kaldırır; ancak hiçbir kullanıcının "
    "oturum açmadığı {subject} hesabıyla başlatıldı. Hiçbir şey değiştirilmedi. Kurulumu kullanıcının "
    "hesabıyla çalıştırın: Intune'da yükleme davranışı olarak \"User\", Configuration Manager'da "
    "\"Install for user\" seçin; zamanlanmış bir görevi kullanıcı olarak çalıştırın.",
};

// Entry for entry the same placeholders as the Turkish table, though their place in the sentence
// may differ. What a template leaves out is not shown to the user: write_registry has only
// "{error}", so the key and value in the subject do not appear, and link_left names its subject
// but not its cause. Entries that are "{error}" alone, such as create_window, rely on the cause
// for all their words. From runtime_not_registered to send_to_page the texts end without a full
// stop, in both languages; keep that when adding one there.
constexpr Table kEnglish{
    "Could not create {subject} ({error}).",
    "Could not write {subject} ({error}).",
    "Could not write {subject} ({error}). If the app is open, close it and try again.",
    "Could not delete {subject} ({error}).",
    "Could not delete the data ({subject}): {error}",
    "Could not create the shortcut ({subject}): {error}",
    "Could not write to the registry ({error}).",
    "Windows folder not found: {subject}: {error}",
    "{subject}: {error}",
    "The setup file is damaged or was not downloaded completely. Please download it again from the website.",
    "The setup file could not be read ({error}). Copy it to this computer and run it from there.",
    "The app could not be closed.",
    "{subject} is held open by another program and could not be read ({error}). Try again in a moment.",
    "The app was not closed: the setup was started so that it would end together with the app. "
    "Close the app and run the setup again.",
    "No install folder was given.",
    "The install folder is not a full path: {subject}",
    "The install folder's path is too long: {subject}. Choose a shorter path.",
    "Can't install into a folder of Windows itself: {subject}. Choose a separate folder for the app.",
    "{subject} belongs to another app; can't install into this folder.",
    "{error}",
    "{subject} could not be read after it was put in place ({error}). A security program may have quarantined it.",
    "{subject} could not be read after it was put in place (its size is {found} bytes, it should be {expected} "
    "bytes). A security program may have quarantined it.",
    "The app could not be unpacked (damaged data): {subject}",
    "{subject}: {error}",
    "The task ended unexpectedly: {subject}",
    "The task ended unexpectedly: unknown error",
    "Demo: Could not write {subject} ({error}).",
    "The setup file is damaged: {subject}",
    "{subject} leads outside the data folder; it was left.",
    "The uninstaller could not be prepared: {error}",
    "The uninstaller could not be started: {error}",
    "{error}",
    "{error}",
    "The Microsoft Edge WebView2 runtime's folder is not registered",
    "{subject} could not be loaded ({error})",
    "{subject} is not a WebView2 runtime ({error})",
    "Could not create the WebView2 environment: {error}",
    "Could not create the WebView2 view: {error}",
    "Could not connect the WebView2 page: {error}",
    "Could not add the WebView2 bridge script: {error}",
    "Could not open the WebView2 page: {error}",
    "The WebView2 browser process ended",
    "The WebView2 page's process ended",
    "Could not load the WebView2 page (error status {subject})",
    "The WebView2 page was not ready within {subject} seconds",
    "Could not send a message to the WebView2 page: {error}",
    "The log file could not be created: {subject} ({error}). Setup goes on without a log.",
    "This setup installs, updates and uninstalls for the user who runs it, but it was started as {subject}, "
    "an account no user signs in to. Nothing was changed. Run it as the user: in Intune, choose the install "
    "behavior \"User\"; in Configuration Manager, \"Install for user\"; run a scheduled task as the user.",
};

// Indexed by `Language`, so the Turkish table has to come first (turkish is 0) and the English one
// second (english is 1); swapping them would compile and show each user the other language. The
// array has a slot for each language in the list, but just these two are filled and the rest are
// null pointers. The words of the other languages are in LanguageWords::failures. Holding
// addresses keeps the two tables from being copied into this one.
constexpr ByLanguage<const Table*> kTables{&kTurkish, &kEnglish};

}  // namespace

// Two lookups: the language picks the table, the action picks the entry. For read_held in English
// that is kTables[1], then entry 12, "{subject} is held open by another program...". Neither index
// is checked, so `language` must be turkish or english and `action` a real one: count_, which a
// default-made Failure carries, is one past the last entry. The result still has its placeholders.
// It views a string literal, so it stays valid for the whole run, and its length is measured anew
// on each call.
std::string_view failure_template(Action action, Language language) {
  return (*kTables[index_of(language)])[static_cast<std::size_t>(action)];
}

}  // namespace ks

// OdsLift for Windows: the native window over the same form and engine.
#include "MainWindow.h"

#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // the folder picker
    odslift::winui::TMainWindow window(odslift::platform::ProgramFolder());
    // The window first: the start-up scan paints it as it goes.
    window.Show();
    window.Logic().FormCreate();
    const int status = window.Run();
    CoUninitialize();
    return status;
}

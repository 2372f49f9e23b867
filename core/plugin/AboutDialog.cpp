// The About box: a modal dialog from template 101, centred over its owner and kept on the screen.
#include <windows.h>

#include "plugin/DialogPlacement.h"
#include "plugin/Module.h"
#include "quorvane/Exports.h"

namespace {

constexpr WORD kAboutDialogTemplate = 101;

PlacementRect placementRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The owner, or the desktop when there is no usable owner or it is minimised.
HWND referenceWindow(HWND dialog) {
    HWND reference = GetParent(dialog);
    if (!IsWindow(reference))
        reference = GetDesktopWindow();
    if (IsIconic(reference))
        reference = GetDesktopWindow();
    return reference;
}

// Systems without multi-monitor support answer 0 for SM_CMONITORS.
bool supportsSeveralMonitors() { return GetSystemMetrics(SM_CMONITORS) != 0; }

void centreDialog(HWND dialog) {
    RECT reference;
    RECT placed;
    GetWindowRect(referenceWindow(dialog), &reference);
    GetWindowRect(dialog, &placed);
    const bool several = supportsSeveralMonitors();
    const int width = GetSystemMetrics(several ? SM_CXVIRTUALSCREEN : SM_CXSCREEN);
    const int height = GetSystemMetrics(several ? SM_CYVIRTUALSCREEN : SM_CYSCREEN);
    const PlacementPoint at =
        centredDialogPosition(placementRect(reference), placementRect(placed), width, height);
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        centreDialog(dialog);
        return TRUE; // the system then focuses the first tab stop, the OK button
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (HIWORD(wParam) == 0 && (id == IDOK || id == IDCANCEL)) {
            EndDialog(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace

extern "C" IdpResult IDP_STDCALL IDP_ShowPlugInDialog(void* owner) {
    DialogBoxParamA(moduleHandle, MAKEINTRESOURCEA(kAboutDialogTemplate), static_cast<HWND>(owner),
                    aboutDialogProc, 0);
    return IDP_OK;
}

/*
 * Builds the About box from its dialog resource under the given owner.
 */
#include "app/CAboutDlg.h"

#include "res/Resource.h"

CAboutDlg::CAboutDlg(QWidget* owner) : ui::Dialog(res::IDD_ABOUTBOX, owner) {}

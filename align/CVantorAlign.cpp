#include "align/CVantorAlign.h"

CVantorAlign::CVantorAlign() : ui::Dialog(137) {}

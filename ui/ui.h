#pragma once
// The control layer: a form with windowed controls and windowless labels and images.

#include "ui/application.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/control.h"
#include "ui/edit.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/gauge.h"
#include "ui/image.h"
#include "ui/image_list.h"
#include "ui/label.h"
#include "ui/rich_edit.h"
#include "ui/tree_view.h"
#include "ui/url_label.h"

#pragma once
// The control layer: a form with windowed controls and windowless labels and images.

#pragma once
// The pictures of the component tree, drawn at start-up: six node icons and six check-box
// state images of 16 × 16 pixels.

#include "ui/image_list.h"

namespace vantrell {

// Node icons by index.
enum TComponentImage {
  kImageComponent = 0,    // a computer with an installation package
  kImageFolderClosed = 1,
  kImageFolderOpen = 2,
  kImageFile = 3,
  kImageShortcut = 4,     // shortcut arrow
  kImageInternetLink = 5  // globe with a page
};

// State images by index; 0 is never shown (the tree's "no state image").
enum TCheckImage {
  kCheckBlank = 0,
  kCheckEmpty = 1,         // can be ticked
  kCheckTicked = 2,        // green tick
  kCheckGreyEmpty = 3,     // cannot be ticked
  kCheckGreyTicked = 4,    // ticked, cannot be unticked
  kCheckCrossed = 5        // red cross
};

// Appends the six pictures of each kind to a list of 16 × 16 pictures.
void AddComponentImages(TImageList& list);
void AddCheckImages(TImageList& list);

}  // namespace vantrell

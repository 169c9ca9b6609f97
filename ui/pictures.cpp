#include "ui/pictures.h"

#include <QImage>

#include "ui/resources/talk_add.xpm"
#include "ui/resources/talk_delete.xpm"
#include "ui/resources/vexlor.xpm"

namespace vexlor {

QIcon ProgramIcon() {
  const QImage icon(vexlor_xpm);
  QIcon both;
  both.addPixmap(QPixmap::fromImage(icon));
  // The large icon is the small one with each pixel drawn 4 times as wide
  // and high, as the installed 128-pixel icon is.
  both.addPixmap(
      QPixmap::fromImage(icon.scaled(icon.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  return both;
}

QPixmap TalkAddPicture() { return QPixmap::fromImage(QImage(talk_add_xpm)); }

QPixmap TalkDeletePicture() { return QPixmap::fromImage(QImage(talk_delete_xpm)); }

}  // namespace vexlor

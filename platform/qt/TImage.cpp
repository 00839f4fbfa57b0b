#include "TImage.h"

#include "platform/TBitmap.h"

#include <QImage>
#include <QPainter>

#include <bit>

// A TColor holds red in its lowest byte, so on a little-endian machine its bytes in memory
// are red, green, blue, unused: the layout of QImage::Format_RGBX8888.
static_assert(std::endian::native == std::endian::little, "TImage shows TColor pixels as RGBX bytes");

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage() = default;

TCanvas& TImage::Canvas()
{
    if (!m_pPicture)
        m_pPicture = std::make_unique<TBitmap>(width(), height(), kWhite);
    return m_pPicture->Canvas();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!m_pPicture || m_pPicture->Empty())
        return;
    const QImage image(reinterpret_cast<const uchar*>(m_pPicture->Pixels().data()), m_pPicture->Width(),
                       m_pPicture->Height(), m_pPicture->Width() * static_cast<int>(sizeof(TColor)),
                       QImage::Format_RGBX8888);
    QPainter painter(this);
    painter.drawImage(rect(), image);
}

#pragma once
// What the FTP listing targets check of any input read as one format: the same entries however the
// data are cut, single names, sizes and times that can be used, and only links whose kind or target is
// open.

#include "uFtpListing.h"
#include "uFuzzSupport.h"

inline QList<TFtpEntry> ReadFuzzListing(TFtpListingFormat Format, QByteArrayView Data, qsizetype Cut) {
  TFtpListing Listing(Format, QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
  Listing.Feed(Data.first(Cut));
  Listing.Feed(Data.sliced(Cut));
  return Listing.Finish();
}

inline void CheckFuzzListing(TFtpListingFormat Format, const uint8_t* Data, size_t Size) {
  const QByteArrayView Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const QList<TFtpEntry> Whole = ReadFuzzListing(Format, Input, 0);
  const QList<TFtpEntry> Cut = ReadFuzzListing(Format, Input, Input.size() / 3);
  FuzzCheck(Whole.size() == Cut.size(), "cutting the data changes nothing");
  for (qsizetype I = 0; I < Whole.size(); ++I) {
    const TFtpEntry& E = Whole[I];
    FuzzCheck(E.Item.Name == Cut[I].Item.Name && E.LinkTarget == Cut[I].LinkTarget, "cutting the data changes no name");
    FuzzCheck(IsSafeRemoteName(E.Item.Name), "an entry's name is a single name");
    FuzzCheck(E.Item.Size >= 0, "a size is not negative");
    FuzzCheck(!E.Item.IsDir || E.Item.Size == 0, "a folder has no size");
    FuzzCheck(E.Item.Time == 0 || DateTimeToQDateTime(E.Item.Time).isValid(), "a time is a real time");
    FuzzCheck(E.KindKnown || E.Item.IsLink, "only a link's kind is unknown");
    FuzzCheck(E.LinkTarget.isEmpty() || E.Item.IsLink, "only a link leads somewhere");
  }
}

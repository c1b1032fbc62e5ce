#pragma once

#include <QNetworkAccessManager>

// The manager of the program's own calls (the web service, the sign-in, page icons): their GETs
// and POSTs over http and https are HttpReplies, spoken by libcurl within the program's bounds.
// Anything else is Qt's.
class HttpNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

#pragma once

#include <QByteArray>

// A made-up authority and a server certificate it signed for 127.0.0.1 (valid 2000 to 2126), with
// the server's key: for tests that serve https on this machine. Nothing else trusts them.
inline const QByteArray kTestAuthorityPem = "-----BEGIN CERTIFICATE-----\n"
                                            "MIIBZDCCAQugAwIBAgIBATAKBggqhkjOPQQDAjAZMRcwFQYDVQQDDA5UZXN0IEF1\n"
                                            "dGhvcml0eTAgFw0wMDAxMDEwMDAwMDBaGA8yMTI2MDEwMTAwMDAwMFowGTEXMBUG\n"
                                            "A1UEAwwOVGVzdCBBdXRob3JpdHkwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAARk\n"
                                            "YsmaX1mcXsYVAzb48ntTdfUu2TKKM3lFZvHe3wR6Zte3S0Big2CP2qQslNZepIgQ\n"
                                            "G9OugZ1/CBjTg+xGUmFAo0IwQDAPBgNVHRMBAf8EBTADAQH/MA4GA1UdDwEB/wQE\n"
                                            "AwICBDAdBgNVHQ4EFgQUoVEaEogFOgZdfCJBAsJPgw16HQIwCgYIKoZIzj0EAwID\n"
                                            "RwAwRAIgWytJX5Ne7A7Y576er3yZGaU+gPfNwD0hGaE7xMcDln0CIETo3wQz0DPZ\n"
                                            "OaEjkRSuBRYVqze6+mDJsAQER5kNlbz6\n"
                                            "-----END CERTIFICATE-----\n";

inline const QByteArray kTestServerCertificatePem = "-----BEGIN CERTIFICATE-----\n"
                                                    "MIIBkTCCATegAwIBAgIBAjAKBggqhkjOPQQDAjAZMRcwFQYDVQQDDA5UZXN0IEF1\n"
                                                    "dGhvcml0eTAgFw0wMDAxMDEwMDAwMDBaGA8yMTI2MDEwMTAwMDAwMFowFDESMBAG\n"
                                                    "A1UEAwwJMTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEffRu0dTt\n"
                                                    "TcABwDDd4fui+VrMzvbHbUBypIz4/obzf7lCU4yR6coxqx0IQ5cWCpGQjRMYhhLP\n"
                                                    "r3mgHxZFPA1fF6NzMHEwDwYDVR0RBAgwBocEfwAAATAJBgNVHRMEAjAAMBMGA1Ud\n"
                                                    "JQQMMAoGCCsGAQUFBwMBMB0GA1UdDgQWBBTZugBso3mVZkBZdC4hkXpnGMEwrzAf\n"
                                                    "BgNVHSMEGDAWgBShURoSiAU6Bl18IkECwk+DDXodAjAKBggqhkjOPQQDAgNIADBF\n"
                                                    "AiEA1Kg+kL7ompnp+U8A1xa9WGbTMBofmh3eUAgex5+a/gwCIBW7fY8i9qn7kzHe\n"
                                                    "mX/voGQn+fJhGTgjEksyFoJZnqlm\n"
                                                    "-----END CERTIFICATE-----\n";

inline const QByteArray kTestServerKeyPem = "-----BEGIN PRIVATE KEY-----\n"
                                            "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg18L2Bb5xpHDQ4Uq+\n"
                                            "c8RQhXtf+KzhXOreTlonqbmP48ihRANCAAR99G7R1O1NwAHAMN3h+6L5WszO9sdt\n"
                                            "QHKkjPj+hvN/uUJTjJHpyjGrHQhDlxYKkZCNExiGEs+veaAfFkU8DV8X\n"
                                            "-----END PRIVATE KEY-----\n";

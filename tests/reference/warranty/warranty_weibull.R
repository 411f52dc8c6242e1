# Reference for the shipment-and-return table of tests/analysis/warranty_test.cpp:
# the table's units as interval-censored returns (a return in its m-th month
# in service failed in (m - 1, m]; the first month's are left-censored) and
# the units still in service suspended at their age at the data's end, fitted
# by maximum likelihood with survival::survreg (Debian r-cran-survival).
#
#   period  shipped  month 1  month 2  month 3
#   1       100      2        3        1        (3 months in service at the end)
#   2        80      1        2                 (2 months)
#   3        50      4                          (1 month)
#
# Run: Rscript warranty_weibull.R > warranty_weibull.txt
library(survival)
lower <- c(NA, 1, 2, 3,   NA, 1, 2,   NA, 1)
upper <- c(1,  2, 3, NA,  1,  2, NA,  1,  NA)
count <- c(2,  3, 1, 94,  1,  2, 77,  4,  46)
fit <- survreg(Surv(lower, upper, type = "interval2") ~ 1, dist = "weibull", weights = count,
               control = survreg.control(rel.tolerance = 1e-12, iter.max = 200))
cat(sprintf("scale %.6g\n", exp(coef(fit)[[1]])))
cat(sprintf("shape %.6g\n", 1 / fit$scale))
cat(sprintf("loglik %.6g\n", fit$loglik[1]))

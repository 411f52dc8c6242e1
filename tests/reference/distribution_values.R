# Reference values of the distribution and kernel tests, from R's own
# distribution functions (Debian r-base-core). Prints each value to 15
# significant digits; the tests hold these texts and need no R.
#     Rscript tests/reference/distribution_values.R
below_one <- 1 - 2^-53            # the largest double below 1
denorm_min <- 2^-1074             # the smallest positive double
values <- c(
  "erfc(1)"                      = 2 * pnorm(-1 * sqrt(2)),
  "erfc(0.5)"                    = 2 * pnorm(-0.5 * sqrt(2)),
  "erfcinv(0.5)"                 = -qnorm(0.5 / 2) / sqrt(2),
  "NormalCDF(1,0,1)"             = pnorm(1),
  "NormalCDF(-1,0,1)"            = pnorm(-1),
  "NormalP(3,1,2)"               = dnorm(3, 1, 2),
  "NormalInvCDF(0.975,0,1)"      = qnorm(0.975),
  "NormalInvCDF(0.025,0,1)"      = qnorm(0.025),
  "NormalInvCDF(1e-10,0,1)"      = qnorm(1e-10),
  "NormalInvCDF(below 1,0,1)"    = qnorm(below_one),
  "NormalInvCDF(denorm_min,0,1)" = qnorm(denorm_min),
  "LogNormalInvCDF(0.5,2,1)"     = qlnorm(0.5, 2, 1),
  "ExpP(1,2)"                    = dexp(1, rate = 2),
  "ExpCDF(1,2)"                  = pexp(1, rate = 2),
  "ExpInvCDF(0.5,2)"             = qexp(0.5, rate = 2),
  "WeibullCDF(100,2,100)"        = pweibull(100, shape = 2, scale = 100),
  "WeibullP(100,2,100)"          = dweibull(100, shape = 2, scale = 100),
  "WeibullMean(1000,2)"          = 1000 * gamma(1 + 1 / 2),
  "WeibullMean(1,-2)"            = gamma(1 - 1 / 2),
  "Gammln(5)"                    = lgamma(5),
  "Gammln(0.5)"                  = lgamma(0.5),
  "Gammln(10)"                   = lgamma(10))
for (name in names(values))
  cat(sprintf("%-30s %s\n", name, formatC(values[[name]], digits = 15, format = "g")))

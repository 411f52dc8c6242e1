# A check of the instantaneous-MTBF bound methods, not used by the tests:
# the share of simulated power-law tests whose 90 % interval holds the true
# MTBF at the end. Failure-terminated (n = 22): the exact pivot
# 4 n^2 / (X Y); time-terminated (T = 300): ln M normal with variance 2/n.
# Both should print close to 0.90.  Run: Rscript bounds_coverage.R
set.seed(1); n <- 22; beta <- 0.6; lambda <- 0.4; R <- 20000
# exact quantiles of XY by simulation (large)
xy <- rchisq(2e6, 2*n-2) * rchisq(2e6, 2*n)
q <- quantile(xy, c(0.05, 0.95))
hit <- 0; hitf <- 0
for (r in 1:R) {
  s <- cumsum(rexp(n)); t <- (s/lambda)^(1/beta)        # failure-terminated at t_n
  b <- n / sum(log(t[n]/t[-n])); l <- n / t[n]^b
  M <- 1/(lambda*beta*t[n]^(beta-1)); Mh <- 1/(l*b*t[n]^(b-1))
  lo <- Mh*4*n^2/q[2]; hi <- Mh*4*n^2/q[1]
  hit <- hit + (M >= lo && M <= hi)
  # time-terminated at T, Fisher
  T <- 300; k <- rpois(1, lambda*T^beta); if (k < 3) next
  u <- sort(runif(k)); tt <- T*u^(1/beta)
  bt <- k/sum(log(T/tt)); lt <- k/T^bt
  Mt <- 1/(lambda*beta*T^(beta-1)); Mth <- 1/(lt*bt*T^(bt-1))
  hitf <- hitf + (Mt >= Mth*exp(-1.6449*sqrt(2/k)) && Mt <= Mth*exp(1.6449*sqrt(2/k)))
}
print(c(hit/R, hitf/R))

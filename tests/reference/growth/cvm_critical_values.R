# Critical values of the Cramer-von Mises statistic of the Crow-AMSAA
# (power-law process) goodness-of-fit test, by simulation.
#
# Under the model, the M failure times that enter the statistic, divided by
# the end time (time-terminated: M = n, end T; failure-terminated: M = n - 1,
# end t_n) and raised to the true beta, are M ordered uniforms U_(i). With the
# unbiased estimate beta_bar = (M - 1) / sum(-ln(t_i / end)) the statistic is
#   C2 = 1 / (12 M) + sum_i (U_(i)^r - (2i - 1) / (2M))^2,
#   r = beta_bar / beta = (M - 1) / sum(-ln U_(i)),
# which depends on M alone, so one table serves every beta and both
# terminations. Ordered uniforms come from cumulative sums of exponentials.
#
# Run: Rscript cvm_critical_values.R > cvm_critical_values.csv
set.seed(20261222)
reps <- 2000000L
chunk <- 100000L
alphas <- c(0.20, 0.15, 0.10, 0.05, 0.01)
ms <- c(2:60, 80, 100)
cat("m,alpha_0.20,alpha_0.15,alpha_0.10,alpha_0.05,alpha_0.01\n")
for (m in ms) {
  stat <- numeric(0)
  for (k in seq_len(reps %/% chunk)) {
    s <- numeric(chunk)
    total <- rexp(chunk)
    cum <- matrix(0, chunk, m)
    acc <- numeric(chunk)
    for (i in 1:m) {
      acc <- acc + rexp(chunk)
      cum[, i] <- acc
    }
    total <- acc + total
    u <- cum / total
    r <- (m - 1) / rowSums(-log(u))
    z <- u^r
    target <- matrix((2 * (1:m) - 1) / (2 * m), chunk, m, byrow = TRUE)
    stat <- c(stat, 1 / (12 * m) + rowSums((z - target)^2))
  }
  q <- quantile(stat, 1 - alphas, names = FALSE, type = 8)
  cat(m, sprintf("%.4f", q), sep = ",")
  cat("\n")
}
